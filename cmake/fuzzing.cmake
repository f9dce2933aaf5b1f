# Fuzzing (clang only, -DTARNEL_FUZZ=ON): libFuzzer programs under
# AddressSanitizer and UndefinedBehaviorSanitizer.
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DTARNEL_FUZZ=ON -DTARNEL_TESTS=OFF
# Included before tools/, so that a folder declares its own fuzz targets
# under if(TARNEL_FUZZ) with the two functions below; fuzz/fuzz_assemble
# runs whole assemblies, fuzz/fuzz_lsp sessions of the language server.
if(NOT TARNEL_FUZZ)
  return()
endif()
set(TARNEL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)

# tarnel_fuzz_instrument(target...): libraries whose code the fuzzer traces.
function(tarnel_fuzz_instrument)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE ${TARNEL_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
  endforeach()
endfunction()

# tarnel_add_fuzzer(name source library...): a libFuzzer program; the
# harness itself is not traced.
function(tarnel_add_fuzzer name source)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${TARNEL_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

target_compile_options(tarnel_core PRIVATE ${TARNEL_FUZZ_FLAGS} -fsanitize=fuzzer-no-link
                       -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage_ignore.txt)
target_link_options(tarnel_core INTERFACE -fsanitize=address,undefined)
tarnel_add_fuzzer(fuzz_assemble fuzz/fuzz_assemble.cpp tarnel_core)

# fuzz_lsp, when the language server is built: at the end of the root's
# configuration, once tools/ has defined the server's libraries.
function(tarnel_add_fuzz_lsp)
  if(TARGET tarnel_lsp_server)
    tarnel_fuzz_instrument(tarnel_isa tarnel_check tarnel_lsp_analysis tarnel_lsp_server)
    tarnel_add_fuzzer(fuzz_lsp fuzz/fuzz_lsp.cpp tarnel_lsp_server)
  endif()
endfunction()
cmake_language(DEFER CALL tarnel_add_fuzz_lsp)
