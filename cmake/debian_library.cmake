# Libraries for the builds that cross-compile (Windows, the web), from Debian's own source
# packages: each at the version scripts/debian-sources.txt pins and checks, fetched once into the
# build folder (scripts/debian-source.sh) and built as a static library with this build's
# toolchain. The native build uses Debian's binary packages.
include(ExternalProject)

set(QUILLOMARSH_DEBIAN_SOURCES "" CACHE PATH
    "A folder of Debian source archives to use instead of fetching them (each package's own by default)")
# A new pin unpacks anew.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/scripts/debian-sources.txt)

# debian_library(TARGET JPEG::JPEG PACKAGE libjpeg-turbo LIBRARY libjpeg.a [HEADERS include/...]
#                OPTIONS <the package's CMake options>...) makes the imported target, built from
# the package's source; HEADERS is where its headers are installed (include/ by default).
# Every target `kit_core` compiles against it waits for its headers.
function(debian_library)
  cmake_parse_arguments(ARG "" "TARGET;PACKAGE;LIBRARY;HEADERS" "OPTIONS" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/${ARG_PACKAGE})
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/debian-source.sh ${ARG_PACKAGE} ${dir}
                          ${QUILLOMARSH_DEBIAN_SOURCES}
                  RESULT_VARIABLE fetched ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT fetched EQUAL 0)
    # The script's own line says what is missing and where it may be put by hand.
    message(FATAL_ERROR "${why}")
  endif()
  if(NOT ARG_HEADERS)
    set(ARG_HEADERS include)
  endif()
  set(install ${dir}/install)
  ExternalProject_Add(${ARG_PACKAGE}_build
    SOURCE_DIR ${dir}/source
    BINARY_DIR ${dir}/build
    INSTALL_DIR ${install}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_LIBDIR=<INSTALL_DIR>/lib
               -DBUILD_SHARED_LIBS=OFF ${ARG_OPTIONS}
    BUILD_BYPRODUCTS ${install}/lib/${ARG_LIBRARY})
  file(MAKE_DIRECTORY ${install}/${ARG_HEADERS})
  string(MAKE_C_IDENTIFIER ${ARG_PACKAGE} name)
  add_library(${name}_static STATIC IMPORTED GLOBAL)
  set_target_properties(${name}_static PROPERTIES IMPORTED_LOCATION ${install}/lib/${ARG_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${install}/${ARG_HEADERS})
  add_dependencies(${name}_static ${ARG_PACKAGE}_build)
  add_dependencies(kit_core ${ARG_PACKAGE}_build)
  add_library(${ARG_TARGET} ALIAS ${name}_static)
endfunction()
