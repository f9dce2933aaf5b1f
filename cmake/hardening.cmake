# Hardening of the programs, as Debian builds its own (lintian checks the
# package for it): PIE (GCC's default here), the stack protector, and
# relocations made read-only at start (-z relro -z now). _FORTIFY_SOURCE
# checks calls into buffers of known size; in tarnel the one such call is
# the console's vsnprintf, so console.cpp alone is compiled with it: on every
# file it changes nothing else in the program but costs 0.19 M instructions
# of the 64 KB benchmark program through the inlining it shifts. The helper
# tarnel-image gets all of it. Not with the sanitizers or the fuzzer, which
# bring checks of their own.
if(TARNEL_SANITIZE OR TARNEL_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()
add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
# _FORTIFY_SOURCE needs an optimised build.
set(TARNEL_FORTIFY $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
set_property(SOURCE src/base/console.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${TARNEL_FORTIFY})
