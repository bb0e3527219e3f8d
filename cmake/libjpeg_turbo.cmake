# libjpeg-turbo for the builds that cross-compile (Windows, the web): Debian's own source package,
# fetched once into the build folder (scripts/debian-source.sh) and built as a static library
# with this build's toolchain. The native build uses Debian's libjpeg62-turbo instead.
include(ExternalProject)
set(LIBJPEG_DIR ${CMAKE_BINARY_DIR}/libjpeg-turbo)
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/debian-source.sh libjpeg-turbo ${LIBJPEG_DIR}
                RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0)
  message(FATAL_ERROR "Debian's libjpeg-turbo source could not be fetched into ${LIBJPEG_DIR}")
endif()
# SIMD needs nasm for Windows; WebAssembly has none that libjpeg-turbo builds. CMake cannot
# read type sizes out of emscripten's output: wasm32's are given.
if(EMSCRIPTEN)
  set(LIBJPEG_OPTIONS -DWITH_SIMD=OFF -DSIZE_T=4 -DUNSIGNED_LONG=4 -DCMAKE_C_FLAGS_RELEASE=-Oz)
else()
  set(LIBJPEG_OPTIONS -DWITH_SIMD=ON)
endif()
set(LIBJPEG_INSTALL ${LIBJPEG_DIR}/install)
set(LIBJPEG_LIBRARY ${LIBJPEG_INSTALL}/lib/libjpeg.a)
ExternalProject_Add(libjpeg_turbo_build
  SOURCE_DIR ${LIBJPEG_DIR}/source
  BINARY_DIR ${LIBJPEG_DIR}/build
  INSTALL_DIR ${LIBJPEG_INSTALL}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> -DCMAKE_INSTALL_LIBDIR=<INSTALL_DIR>/lib
             -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_ARITH_DEC=OFF
             ${LIBJPEG_OPTIONS}
             -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  BUILD_BYPRODUCTS ${LIBJPEG_LIBRARY})
file(MAKE_DIRECTORY ${LIBJPEG_INSTALL}/include)
add_library(libjpeg_static STATIC IMPORTED GLOBAL)
set_target_properties(libjpeg_static PROPERTIES IMPORTED_LOCATION ${LIBJPEG_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${LIBJPEG_INSTALL}/include)
add_dependencies(libjpeg_static libjpeg_turbo_build)
# The core's decoder is compiled against the headers the build installs.
add_dependencies(kit_core libjpeg_turbo_build)
add_library(JPEG::JPEG ALIAS libjpeg_static)
