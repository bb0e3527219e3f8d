# The shared kit core, the same for every kit: set-up calls, pacing, the pause, the log's lines,
# drawing and sprites, the overlay's text and the random numbers. Each kit links it and writes
# the backend calls of src/platform/core/kit_core.h. The core calls its kit and the kit calls the
# core, so each kit's library holds the core's objects beside its own.
add_library(kit_core OBJECT
  src/platform/core/frame_pacer.cpp
  src/platform/core/convert565.cpp
  src/platform/core/jpeg_decode.cpp
  src/platform/core/kit_core.cpp
  src/platform/core/kit_draw.cpp
  src/platform/core/kit_log.cpp
  src/platform/core/kit_random.cpp
  src/platform/core/kit_settings.cpp
  src/platform/core/message_overlay.cpp
  src/platform/core/overlay_text.cpp
  src/platform/core/raster565.cpp
  src/platform/core/sprite_file.cpp)
target_include_directories(kit_core PUBLIC src)
# libjpeg decodes every kit's sprites: Debian's own natively, built from Debian's source for
# the builds that cross-compile.
if(CMAKE_CROSSCOMPILING)
  include(cmake/libjpeg_turbo.cmake)
else()
  find_package(JPEG REQUIRED)
endif()
target_link_libraries(kit_core PUBLIC JPEG::JPEG)
# The frame's conversion runs on every pixel of every frame shown: vectorised where the compiler
# can (GCC vectorises at -O3 what it leaves scalar at -O2).
set_source_files_properties(src/platform/core/convert565.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU,Clang>:-O3>")
