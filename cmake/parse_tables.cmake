# The parse tables, the parse loop and the rules' names, derived from the
# grammar (src/parser/grammar.cpp) by tarnel_lrgen, a tool built and run
# here: tarnel_grammar, tarnel_lrgen, the target tarnel_generated, and the
# generated files' paths for the library (PARSE_TABLES, PARSE_LOOP_HEADER,
# PARSE_LOOP, RULE_NAMES), all under the build folder's generated/.
add_library(tarnel_grammar STATIC src/parser/grammar.cpp src/parser/lr_tables.cpp)
target_include_directories(tarnel_grammar PUBLIC src)
# A cross build (the WebAssembly one, web/) runs the host's generator, named
# by TARNEL_LRGEN, instead of one built for the target.
set(TARNEL_LRGEN "" CACHE FILEPATH "A tarnel_lrgen built for this machine, for cross builds")
mark_as_advanced(TARNEL_LRGEN)
if(TARNEL_LRGEN)
  set(tarnel_lrgen_command ${TARNEL_LRGEN})
else()
  add_executable(tarnel_lrgen src/parser/lr_gen.cpp)
  target_link_libraries(tarnel_lrgen PRIVATE tarnel_grammar)
  set(tarnel_lrgen_command tarnel_lrgen)
endif()
# The loop is a template in parse_loop.h, so that the tests can run it with
# an observer; parse_loop.cpp holds the program's one unobserved instance.
set(PARSE_TABLES ${CMAKE_CURRENT_BINARY_DIR}/generated/parse_tables.cpp)
set(PARSE_LOOP_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/parse_loop.h)
set(PARSE_LOOP ${CMAKE_CURRENT_BINARY_DIR}/generated/parse_loop.cpp)
# The rules' numbers by name, for the actions: generated/parser/rule_names.h,
# included as "parser/rule_names.h".
set(RULE_NAMES ${CMAKE_CURRENT_BINARY_DIR}/generated/parser/rule_names.h)
add_custom_command(
  OUTPUT ${PARSE_TABLES} ${PARSE_LOOP_HEADER} ${PARSE_LOOP} ${RULE_NAMES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated/parser
  COMMAND ${tarnel_lrgen_command} ${PARSE_TABLES} ${PARSE_LOOP_HEADER} ${PARSE_LOOP} ${RULE_NAMES}
  DEPENDS ${tarnel_lrgen_command}
  COMMENT "Deriving the parse tables from the grammar")
add_custom_target(tarnel_generated DEPENDS ${PARSE_TABLES} ${PARSE_LOOP_HEADER} ${PARSE_LOOP} ${RULE_NAMES})
