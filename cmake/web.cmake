# The web build: the same game over the web kit in WebAssembly, a folder any static web server
# can host (build-web/site/) and a ZIP of it, and the game's tests run under Node.
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
# Asyncify rewrites only the functions whose direct calls reach the page's waits (no indirect call
# does); counting every indirect call as one would rewrite all of libjpeg and FreeType as well.
# The memory grows as sprites need it (a 4096 x 4096 one takes 96 MiB while it is decoded), up to
# a bound past which a sprite is refused rather than the page brought down.
set(WEB_FLAGS -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sMINIFY_HTML=0 -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
    -sMAXIMUM_MEMORY=1073741824 -sABORTING_MALLOC=0 -sTOTAL_STACK=1048576
    "-sASYNCIFY_IMPORTS=['PageTakeLock','PageNextFrame','PageWaitForChange','PageSleep','PageFetch']")

# The page is downloaded before it plays: built for size (-Oz), all but the code every frame
# runs (drawing, the frame and its damage, the messages, the picture's hash, the creatures),
# which keeps the release build's speed.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
get_target_property(core_sources kit_core SOURCES)
get_target_property(game_sources game SOURCES)
foreach(source ${core_sources} ${game_sources})
  if(source MATCHES "/(draw|frame|text|replay|creatures)/")
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -O3)
  endif()
endforeach()

add_library(kit_web STATIC
  src/platform/web/web_kit.cpp
  src/platform/web/web_files.cpp
  $<TARGET_OBJECTS:kit_core>)
target_link_libraries(kit_web PUBLIC kit_core)

# The game runs in a worker of the page (game.js and game.wasm), drawing onto the page's canvas
# as an OffscreenCanvas; the page itself (index.html, page.js) keeps the controls, the input, the
# log and the replays. No file system: every file comes through the page; the smaller of
# emscripten's allocators, as no frame allocates.
add_executable(quillomarsh src/platform/web/web_main.cpp)
target_link_libraries(quillomarsh PRIVATE game kit_web)
set_target_properties(quillomarsh PROPERTIES OUTPUT_NAME game SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR})
target_link_options(quillomarsh PRIVATE ${WEB_FLAGS} -sENVIRONMENT=worker -sFILESYSTEM=0 -sMALLOC=emmalloc
  --pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/page_worker.js)
set_property(TARGET quillomarsh APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/web/page_worker.js)
configure_file(res/web/index.html ${SITE_DIR}/index.html COPYONLY)
configure_file(src/platform/web/page.js ${SITE_DIR}/page.js COPYONLY)

foreach(sprite ubo1.jpg ubo2.jpg ubo3.jpg ubo4.jpg)
  configure_file(assets/${sprite} ${SITE_DIR}/${sprite} COPYONLY)
endforeach()
foreach(side 32 192 512)
  configure_file(res/icons/quillomarsh-${side}.png ${SITE_DIR}/icon-${side}.png COPYONLY)
endforeach()
configure_file(res/web/manifest.webmanifest ${SITE_DIR}/manifest.webmanifest COPYONLY)
configure_file(/usr/share/doc/fonts-ipafont-gothic/copyright ${SITE_DIR}/FONT-LICENSE.txt COPYONLY)
configure_file(LICENSE ${SITE_DIR}/LICENSE.txt COPYONLY)

# The service worker that keeps the site for use offline, written once everything else is built:
# its cache's name is a hash of the site's files. What the page never fetches to play (the icons
# an installed app shows, the licences) it keeps only once they are fetched.
add_custom_target(web_service_worker ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${SITE_DIR}
          "-DLATER=icon-192.png\;icon-512.png\;LICENSE.txt\;FONT-LICENSE.txt"
          -DTEMPLATE=${CMAKE_SOURCE_DIR}/res/web/service-worker.js.in
          -P ${CMAKE_SOURCE_DIR}/cmake/service_worker.cmake
  COMMENT "Writing the service worker for this build")
add_dependencies(web_service_worker quillomarsh)

# The game's tests on the fake kit, and a seeded scripted run's frames, under Node.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(cmake/cross_tests.cmake)
add_executable(frame_hashes tests/frame_hashes.cpp tests/fake_backend.cpp tests/test_jpeg.cpp
               $<TARGET_OBJECTS:kit_core>)
target_link_libraries(frame_hashes PRIVATE game kit_core)
# The shared table's sprite files for the page's test: tests/web/write_sprite_cases.cpp.
add_executable(write_sprite_cases tests/web/write_sprite_cases.cpp)
target_link_libraries(write_sprite_cases PRIVATE kit_core gtest)
target_link_options(write_sprite_cases PRIVATE -sNODERAWFS=1)
foreach(test game_tests kit_unit_tests frame_hashes write_sprite_cases)
  target_link_options(${test} PRIVATE -sENVIRONMENT=node -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)
endforeach()
foreach(test game_tests kit_unit_tests)
  add_test(NAME ${test} COMMAND node --no-experimental-fetch $<TARGET_FILE:${test}>)
endforeach()

# The page's own static server, for `make serve`.
add_test(NAME web_serve COMMAND node --test tests/web/serve.test.mjs
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(web_serve PROPERTIES LABELS web TIMEOUT 120)

# The page in Debian's Chromium, driven by Playwright (tests/web/, after `npm ci` there), with
# the shared table's sprite files written for it.
set(SPRITE_CASES_DIR ${CMAKE_BINARY_DIR}/sprite-cases)
add_test(NAME web_sprite_cases_written
  COMMAND node --no-experimental-fetch $<TARGET_FILE:write_sprite_cases>
          ${CMAKE_SOURCE_DIR}/tests/data/jpeg ${SPRITE_CASES_DIR})
set_tests_properties(web_sprite_cases_written PROPERTIES LABELS web FIXTURES_SETUP sprite_cases)
if(QUILLOMARSH_EMULATED)
  message(NOTICE "${QUILLOMARSH_NO_CHROMIUM_UNDER_EMULATION}: web_site")
else()
  add_test(NAME web_site COMMAND node --test --test-concurrency=1 tests/web/site.test.mjs
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(web_site PROPERTIES LABELS web TIMEOUT 600 FIXTURES_REQUIRED sprite_cases
    ENVIRONMENT "QUILLOMARSH_SITE=${SITE_DIR};QUILLOMARSH_WEB_OUTPUT=${CMAKE_BINARY_DIR}/e2e-output;QUILLOMARSH_SPRITE_CASES=${SPRITE_CASES_DIR}")
endif()

# `cpack` in the build folder makes the ZIP of the site.
install(DIRECTORY ${SITE_DIR}/ DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quillomarsh)
set(CPACK_PACKAGE_FILE_NAME Quillomarsh-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
