# The test that stands in for the tests that could not be built.
message(FATAL_ERROR "the unit and golden tests were not built: GoogleTest is not installed. "
                    "Install it (Debian: apt-get install libgtest-dev) and configure again.")
