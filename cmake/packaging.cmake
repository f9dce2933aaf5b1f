# What "cmake --install" puts where, and the Debian package that cpack makes
# of it ("cpack -G DEB" in the build folder: tarnel_VERSION_ARCH.deb).
#
#   bin/tarnel                         the assembler
#   bin/tarnel-lint                    the checker (tools/lint)
#   bin/tarnel-sim                     the simulator (tools/sim)
#   libexec/tarnel/tarnel-image        the helper of firmware builds
#   share/cmake/tarnel/                find_package(tarnel): tarnel::tarnel, tarnel_add_image()
#   share/tarnel/tarnel.mk             the same for GNU make
#   share/man/man1/*.1.gz              every manual page in man/, gzip -9n
#   share/doc/tarnel/                  copyright, changelog.gz, README.md, examples/
#   share/lintian/overrides/tarnel     the lintian tags that do not apply, each with its reason
#
# A program added later: install(TARGETS name EXPORT tarnelTargets RUNTIME
# DESTINATION ${TARNEL_INSTALL_BINDIR}), and its manual page in man/.
include(CMakePackageConfigHelpers)

set(TARNEL_INSTALL_BINDIR bin)
set(TARNEL_INSTALL_LIBEXECDIR libexec/tarnel)
set(TARNEL_INSTALL_CMAKEDIR share/cmake/tarnel)
set(TARNEL_INSTALL_DOCDIR share/doc/tarnel)
set(tarnel_packaging_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)

install(TARGETS tarnel EXPORT tarnelTargets RUNTIME DESTINATION ${TARNEL_INSTALL_BINDIR})
if(TARGET tarnel_image)
  install(TARGETS tarnel_image EXPORT tarnelTargets RUNTIME DESTINATION ${TARNEL_INSTALL_LIBEXECDIR})
endif()

# The CMake package.
install(EXPORT tarnelTargets NAMESPACE tarnel:: DESTINATION ${TARNEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${tarnel_packaging_dir}/tarnelConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/tarnelConfig.cmake ${PROJECT_SOURCE_DIR}/cmake/TarnelAddImage.cmake
              ${tarnel_packaging_dir}/tarnelConfigVersion.cmake
        DESTINATION ${TARNEL_INSTALL_CMAKEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/tarnel.mk DESTINATION share/tarnel)

# Manual pages and the changelog go compressed as Debian wants them: gzip -9n
# (best compression, no name or time stamp in the header).
find_program(TARNEL_GZIP gzip)
set(tarnel_compressed "")
function(tarnel_gzip source compressed)
  get_filename_component(name ${compressed} NAME_WLE)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${tarnel_packaging_dir}/${name}
    COMMAND ${TARNEL_GZIP} -9nf ${tarnel_packaging_dir}/${name}
    DEPENDS ${source}
    VERBATIM)
  set(tarnel_compressed ${tarnel_compressed} ${compressed} PARENT_SCOPE)
endfunction()
file(GLOB tarnel_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-9])
if(TARNEL_GZIP)
  foreach(page ${tarnel_man_pages})
    get_filename_component(name ${page} NAME)
    string(REGEX REPLACE ".*\\." "" section ${name})
    tarnel_gzip(${page} ${tarnel_packaging_dir}/${name}.gz)
    install(FILES ${tarnel_packaging_dir}/${name}.gz DESTINATION share/man/man${section})
  endforeach()
  tarnel_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${tarnel_packaging_dir}/changelog.gz)
  install(FILES ${tarnel_packaging_dir}/changelog.gz DESTINATION ${TARNEL_INSTALL_DOCDIR})
  add_custom_target(tarnel_compressed_docs ALL DEPENDS ${tarnel_compressed})
else()
  message(NOTICE "gzip not found: manual pages and changelog are installed uncompressed")
  foreach(page ${tarnel_man_pages})
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${page} DESTINATION share/man/man${section})
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/changelog DESTINATION ${TARNEL_INSTALL_DOCDIR})
endif()

# The changelog's newest entry is this version: lintian holds the package to it.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog tarnel_changelog_top LIMIT_COUNT 1)
if(NOT tarnel_changelog_top MATCHES "^tarnel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${tarnel_changelog_top}': "
                      "give version ${PROJECT_VERSION} an entry of its own")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${TARNEL_INSTALL_DOCDIR})
file(GLOB tarnel_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.a51 ${PROJECT_SOURCE_DIR}/examples/*.inc)
install(FILES ${tarnel_examples} DESTINATION ${TARNEL_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME tarnel)

# The Debian package.
set(CPACK_PACKAGE_NAME tarnel)
set(CPACK_PACKAGE_VENDOR "tarnel project")
set(CPACK_PACKAGE_CONTACT "tarnel maintainers <maintainers@tarnel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pass cross-assembler for the 8051 (MCS-51)")
set(CPACK_PACKAGE_DESCRIPTION
    "tarnel assembles 8051 source files, with the files they include, into a flat
code image and, on request, a listing of every statement's address and bytes.
It reports each error with its file, line and source text, and its exit status
is the number of errors.
.
For firmware builds the package holds a CMake package (find_package(tarnel)
with tarnel_add_image) and tarnel.mk for GNU make: both assemble in the build
tree, follow the include files and write Intel HEX without the ORG fill.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "srecord, make | cmake")
# After the staged files are stripped: the sections that Debian's own
# packaging also drops from programs.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_strip.cmake)
find_program(TARNEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TARNEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()
include(CPack)
