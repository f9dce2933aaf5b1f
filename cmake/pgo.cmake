# Profile-guided optimisation (GCC release builds, on request): with
# -DTARNEL_PGO=ON an instrumented tarnel is first built in pgo-training/ and
# run on the examples and on generated sources (cmake/pgo_training.cmake);
# the library and the program are then compiled with the profile those runs
# leave. The benchmark and the package are built this way. Takes the
# targets tarnel_core and tarnel, which it compiles with the profile.
set(TARNEL_PGO_GENERATE "" CACHE PATH "Instrument the build, the profile going to this folder (TARNEL_PGO's first stage)")
mark_as_advanced(TARNEL_PGO_GENERATE)
if(TARNEL_PGO_GENERATE)
  foreach(target tarnel_core tarnel)
    target_compile_options(${target} PRIVATE -fprofile-generate=${TARNEL_PGO_GENERATE}
                           -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
  endforeach()
  # Every program linked with the instrumented library needs the profiling
  # runtime (the tools' too, which the training build builds as well).
  target_link_options(tarnel_core INTERFACE -fprofile-generate=${TARNEL_PGO_GENERATE})
elseif(TARNEL_PGO)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR TARNEL_SANITIZE OR TARNEL_FUZZ)
    message(FATAL_ERROR "TARNEL_PGO is for GCC release builds without TARNEL_SANITIZE or TARNEL_FUZZ")
  endif()
  include(ExternalProject)
  set(tarnel_pgo_tree ${CMAKE_BINARY_DIR}/pgo-training)
  set(tarnel_pgo_profile ${CMAKE_BINARY_DIR}/pgo-profile)
  ExternalProject_Add(tarnel_pgo_training
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${tarnel_pgo_tree}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
               "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}" "-DCMAKE_CXX_FLAGS_RELEASE=${CMAKE_CXX_FLAGS_RELEASE}"
               -DTARNEL_TESTS=OFF -DTARNEL_PORTABLE=${TARNEL_PORTABLE}
               -DTARNEL_PGO_GENERATE=${tarnel_pgo_profile}
    INSTALL_COMMAND ${CMAKE_COMMAND} -DTARNEL=${tarnel_pgo_tree}/tarnel
                    -DLINT=${tarnel_pgo_tree}/tools/lint/tarnel-lint
                    -DGENERATOR=${tarnel_pgo_tree}/bench/tarnel_benchgen -DEXAMPLES=${PROJECT_SOURCE_DIR}/examples
                    -DRECORD_RUN=${tarnel_pgo_tree}/bench/tarnel_record_run
                    -DPROFILE=${tarnel_pgo_profile} -DWORK=${tarnel_pgo_tree}/training
                    -P ${PROJECT_SOURCE_DIR}/cmake/pgo_training.cmake
    BUILD_ALWAYS ON)
  foreach(target tarnel_core tarnel)
    target_compile_options(${target} PRIVATE -fprofile-use=${tarnel_pgo_profile}
                           -fprofile-prefix-path=${CMAKE_BINARY_DIR} -Wno-missing-profile)
    add_dependencies(${target} tarnel_pgo_training)
  endforeach()
endif()
