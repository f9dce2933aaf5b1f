# The training run of a profile-guided build: the instrumented tarnel
# assembles the examples and generated sources (with and without listing),
# and tarnel-lint (LINT) checks the generated program, a recorded run with
# its tokens; the profile they leave in PROFILE guides the optimised build.
#   cmake -DTARNEL=... -DLINT=... -DGENERATOR=... -DEXAMPLES=... -DPROFILE=... -DWORK=... -P pgo_training.cmake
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

# tarnel-lint: its warnings give status 0, its errors 1.
if(LINT)
  execute_process(COMMAND ${LINT} program.a51 WORKING_DIRECTORY ${WORK} OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 AND NOT status EQUAL 1)
    message(FATAL_ERROR "training run 'tarnel-lint program.a51' ended with status ${status}")
  endif()
endif()
