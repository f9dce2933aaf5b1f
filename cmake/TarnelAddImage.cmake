# tarnel_add_image(<target> <main-source> [LISTING] [HEX] [MAP] [CHECK [WERROR]]
#                  [WORKING_DIRECTORY <folder>])
#
# Adds the target <target>, built by default, that assembles <main-source>
# (".a51" is added to a file name without a dot, as tarnel does) into
# ${CMAKE_CURRENT_BINARY_DIR}/<target>/: NAME.bin, with LISTING NAME.lst, and
# with HEX NAME.hex, Intel HEX of the code without the 0FFh fill of ORG,
# written by srec_cat of the package srecord. NAME is the source's file name
# up to its first dot, as tarnel names its outputs.
#
# tarnel reads include names relative to the folder it runs in: that is the
# main source's folder, as when you run tarnel there, or WORKING_DIRECTORY.
# The source tree is never written. A change to the main source, to any file
# it includes (those the assembler opened, also from included files) or to
# tarnel-image, which holds the assembler, makes the image again; a failed
# assembly fails the build and leaves no image, listing or HEX behind. An
# output that is a link is replaced by a file of its own, never written
# through.
#
# MAP writes NAME.map beside the image: every label and EQU name with its
# value, kind, file and line, by address and by name, and the code ranges.
# CHECK runs the checker of tarnel-lint on the same assembly: its warnings
# print in the build log, and with WERROR (which implies CHECK) they fail
# the build as errors do. Every message of the assembler is printed again
# as path:line:column: error: message, which IDEs open.
#
# The target's properties TARNEL_IMAGE, TARNEL_LISTING, TARNEL_HEX and
# TARNEL_MAP hold the outputs' paths (empty when not made).
function(tarnel_add_image target source)
  cmake_parse_arguments(PARSE_ARGV 2 arg "LISTING;HEX;MAP;CHECK;WERROR" "WORKING_DIRECTORY" "")
  if(arg_UNPARSED_ARGUMENTS OR arg_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "tarnel_add_image(${target} ${source}): unknown or incomplete arguments "
                        "${arg_UNPARSED_ARGUMENTS} ${arg_KEYWORDS_MISSING_VALUES}; "
                        "usage: tarnel_add_image(<target> <main-source> [LISTING] [HEX] [MAP] [CHECK [WERROR]] "
                        "[WORKING_DIRECTORY <folder>])")
  endif()
  get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(name "${source}" NAME)
  if(NOT name MATCHES "\\.")
    string(APPEND source ".a51")
    string(APPEND name ".a51")
  endif()
  string(REGEX REPLACE "\\..*" "" stem "${name}")
  get_filename_component(folder "${source}" DIRECTORY)
  if(arg_WORKING_DIRECTORY)
    get_filename_component(folder "${arg_WORKING_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()

  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(image "${out}/${stem}.bin")
  set(listing "")
  set(hex "")
  set(map "")
  set(options "")
  if(arg_LISTING)
    set(listing "${out}/${stem}.lst")
    list(APPEND options --listing)
  endif()
  if(arg_HEX)
    find_program(TARNEL_SREC_CAT srec_cat DOC "srec_cat of srecord, which writes the Intel HEX of tarnel_add_image(... HEX)")
    if(NOT TARNEL_SREC_CAT)
      message(FATAL_ERROR "tarnel_add_image(${target} ... HEX) needs srec_cat, from the package srecord "
                          "(apt-get install srecord), or TARNEL_SREC_CAT set to the program")
    endif()
    set(hex "${out}/${stem}.hex")
    list(APPEND options --hex --srec-cat "${TARNEL_SREC_CAT}")
  endif()
  if(arg_MAP)
    set(map "${out}/${stem}.map")
    list(APPEND options --map)
  endif()
  if(arg_WERROR)
    list(APPEND options --werror)
  elseif(arg_CHECK)
    list(APPEND options --check)
  endif()

  add_custom_command(
    OUTPUT "${image}" ${listing} ${hex} ${map}
    COMMAND tarnel::image --dir "${folder}" ${options}
            --depfile "${out}/${stem}.d" -o "${out}" "${source}"
    DEPENDS "${source}" "$<TARGET_FILE:tarnel::image>"
    DEPFILE "${out}/${stem}.d"
    COMMENT "Assembling ${name} with tarnel"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${image}" ${listing} ${hex} ${map})
  set_target_properties(${target} PROPERTIES TARNEL_IMAGE "${image}" TARNEL_LISTING "${listing}" TARNEL_HEX "${hex}"
                                             TARNEL_MAP "${map}")
endfunction()
