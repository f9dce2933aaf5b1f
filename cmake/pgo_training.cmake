# The training run of a profile-guided build: the instrumented tarnel
# assembles the examples and generated sources (with and without listing),
# tarnel_record_run, when given, a few examples with a record, and
# tarnel-lint (LINT) checks the generated program, a recorded run with its
# tokens; the profile they leave in PROFILE guides the optimised build.
#   cmake -DTARNEL=... -DLINT=... -DGENERATOR=... -DEXAMPLES=... [-DRECORD_RUN=...] -DPROFILE=... -DWORK=... -P pgo_training.cmake
file(REMOVE_RECURSE ${PROFILE} ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB sources ${EXAMPLES}/*.a51 ${EXAMPLES}/*.inc)
file(COPY ${sources} DESTINATION ${WORK})
execute_process(COMMAND ${GENERATOR} program 20000 program.a51 WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GENERATOR} stream 20000 stream.a51 WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
foreach(run "clock l" "blink l" "hello" "arith" "sort" "tables l" "program" "program l" "stream")
  separate_arguments(args UNIX_COMMAND "${run}")
  execute_process(COMMAND ${TARNEL} ${args} WORKING_DIRECTORY ${WORK} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "training run 'tarnel ${run}' ended with status ${status}")
  endif()
endforeach()

# The tools run the assembler through the face with a record (the checker,
# the language server, tarnel-image): the examples, run so, train the
# record's own code; being small beside the generated programs, they leave
# the profile of the parts both share to the command line's runs.
if(RECORD_RUN AND EXISTS "${RECORD_RUN}")
  foreach(run "clock l" "blink" "tables" "arith" "sort l" "hello")
    separate_arguments(args UNIX_COMMAND "${run}")
    execute_process(COMMAND ${RECORD_RUN} ${args} WORKING_DIRECTORY ${WORK} OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "training run 'tarnel_record_run ${run}' ended with status ${status}")
    endif()
  endforeach()
endif()

# tarnel-lint: its warnings give status 0, its errors 1.
if(LINT)
  execute_process(COMMAND ${LINT} program.a51 WORKING_DIRECTORY ${WORK} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 AND NOT status EQUAL 1)
    message(FATAL_ERROR "training run 'tarnel-lint program.a51' ended with status ${status}")
  endif()
endif()
