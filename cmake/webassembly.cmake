# The WebAssembly build (emscripten, configured by web/ for the playground):
# the library, the checker, the simulator and the page's entry point alone. The root stops
# after it; the host's side of the playground is web/ itself.
add_subdirectory(tools/isa)
add_subdirectory(tools/check)
add_subdirectory(tools/sim)  # its core, for the Run pane
add_subdirectory(web)
