# find_package(tarnel): the imported programs tarnel::tarnel (the assembler)
# and tarnel::image (its helper for builds), and the function
# tarnel_add_image() of TarnelAddImage.cmake.
if(CMAKE_VERSION VERSION_LESS 3.20)
  message(FATAL_ERROR "the tarnel package needs CMake 3.20 or later (dependency files of custom commands)")
endif()
cmake_policy(VERSION 3.20...3.25)
include("${CMAKE_CURRENT_LIST_DIR}/tarnelTargets.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TarnelAddImage.cmake")
