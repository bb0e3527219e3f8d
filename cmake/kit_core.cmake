# The shared kit core, the same for every kit: the life cycle, the frame and its pacing, drawing
# and sprites, the overlay's text and glyphs (over the face the program carries), the command
# line, replays, the log, the settings and the random numbers; docs/development.md maps its
# folders. Each kit links it and writes the backend calls of src/platform/core/backend.h. The
# core calls its kit and the kit calls the core, so each kit's library holds the core's objects
# beside its own.
include(cmake/overlay_face.cmake)
add_library(kit_core OBJECT
  ${OVERLAY_FACE_SOURCE}
  src/platform/core/command_line.cpp
  src/platform/core/file_read.cpp
  src/platform/core/input.cpp
  src/platform/core/lifecycle.cpp
  src/platform/core/log.cpp
  src/platform/core/random.cpp
  src/platform/core/settings.cpp
  src/platform/core/draw/convert565.cpp
  src/platform/core/draw/convert565_avx2.cpp
  src/platform/core/draw/covered_rows.cpp
  src/platform/core/draw/draw_calls.cpp
  src/platform/core/draw/raster565.cpp
  src/platform/core/frame/damage.cpp
  src/platform/core/frame/frame_pacer.cpp
  src/platform/core/frame/present.cpp
  src/platform/core/frame/screen_place.cpp
  src/platform/core/frame/window_events.cpp
  src/platform/core/image/jpeg_decode.cpp
  src/platform/core/image/sprite_file.cpp
  src/platform/core/image/sprites.cpp
  src/platform/core/replay/picture_hash.cpp
  src/platform/core/replay/recording_file.cpp
  src/platform/core/replay/replay_file.cpp
  src/platform/core/replay/replay_session.cpp
  src/platform/core/text/message_overlay.cpp
  src/platform/core/text/overlay_glyphs.cpp
  src/platform/core/text/overlay_text.cpp)
target_include_directories(kit_core PUBLIC src)
# What --version says, and what a recording names as the program that made it.
target_compile_definitions(kit_core PRIVATE QUILLOMARSH_VERSION="${PROJECT_VERSION}")
# The page's conversion to the canvas's pixels and its drawing in WebAssembly's 128-bit vectors,
# which every browser the page supports has: Chrome and Edge since 91, Firefox since 89, Safari
# (macOS and iOS) since 16.4.
if(EMSCRIPTEN)
  target_compile_options(kit_core PRIVATE -msimd128)
endif()
# libjpeg decodes every kit's sprites: Debian's own on Linux (natively, and for arm64 its
# multiarch packages), built from Debian's source for Windows and the web. SIMD needs nasm for
# Windows; WebAssembly has none that libjpeg-turbo builds, and CMake cannot read type sizes out
# of emscripten's output: wasm32's are given. Arithmetic-coded pictures are refused before
# decoding, so no decoder for them.
if(WIN32 OR EMSCRIPTEN)
  include(cmake/debian_library.cmake)
  # The libraries' sources and builds lie in the build folder: named in their objects as the
  # program's own are, so that another folder gives the same bytes.
  set(CROSS_PREFIX_MAP "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  # The page is downloaded: its libraries are built for size.
  if(EMSCRIPTEN)
    set(LIBJPEG_OPTIONS -DWITH_SIMD=OFF -DSIZE_T=4 -DUNSIGNED_LONG=4)
    set(CROSS_C_FLAGS "-DCMAKE_C_FLAGS_RELEASE=-Oz ${CROSS_PREFIX_MAP}")
  else()
    set(LIBJPEG_OPTIONS -DWITH_SIMD=ON)
    set(CROSS_C_FLAGS "-DCMAKE_C_FLAGS_RELEASE=-O2 ${CROSS_PREFIX_MAP}")
  endif()
  debian_library(TARGET JPEG::JPEG PACKAGE libjpeg-turbo LIBRARY libjpeg.a
    OPTIONS -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_ARITH_DEC=OFF
            ${LIBJPEG_OPTIONS} ${CROSS_C_FLAGS})
  # FreeType rasterises the overlay's face: TrueType alone, its modules and options those of
  # cmake/freetype/ (what one hinted TrueType face needs), without the compressed formats.
  debian_library(TARGET Freetype::Freetype PACKAGE freetype LIBRARY libfreetype.a
    HEADERS include/freetype2
    OPTIONS -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON
            -DFT_DISABLE_BROTLI=ON ${CROSS_C_FLAGS}
            "-DCMAKE_C_FLAGS=-DFT_CONFIG_MODULES_H='<quillomarsh_ftmodule.h>' -DFT_CONFIG_OPTIONS_H='<quillomarsh_ftoption.h>' -I${CMAKE_SOURCE_DIR}/cmake/freetype")
else()
  find_package(JPEG REQUIRED)
  find_package(Freetype REQUIRED)
endif()
target_link_libraries(kit_core PUBLIC JPEG::JPEG Freetype::Freetype)
# The frame's conversion runs on every pixel of every frame shown, and the damage's rows are
# added for every call that changed: vectorised where the compiler can (GCC vectorises at -O3
# what it leaves scalar at -O2).
set_source_files_properties(src/platform/core/draw/convert565.cpp
  src/platform/core/draw/convert565_avx2.cpp src/platform/core/frame/damage.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang>:-O3>")
# clang (14) does not give a template's instances their target attribute's instructions either,
# and has no pragma for it: there the AVX2 rows' file is built for AVX2 whole. Only the builds
# with the sanitizers use clang; it is called where the processor has AVX2 alone.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set_source_files_properties(src/platform/core/draw/convert565_avx2.cpp PROPERTIES
    COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang>:-O3>;$<$<CXX_COMPILER_ID:Clang>:-mavx2>")
endif()
