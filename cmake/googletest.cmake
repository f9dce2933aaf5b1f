# GoogleTest, which the unit and golden tests need. With TARNEL_TESTS=AUTO and
# no GoogleTest the assembler is still built, configuring says so in one
# line, and the test run fails in the test googletest.missing, which names
# the package; with TARNEL_TESTS=ON configuring stops.
find_package(GTest QUIET)
if(NOT GTest_FOUND AND TARNEL_TESTS STREQUAL "AUTO")
  message(NOTICE "GoogleTest not found (Debian: apt-get install libgtest-dev): tarnel is built, its unit and golden tests are not")
elseif(NOT GTest_FOUND)
  message(FATAL_ERROR "TARNEL_TESTS=${TARNEL_TESTS}: the tests need GoogleTest (Debian: apt-get install libgtest-dev)")
endif()
