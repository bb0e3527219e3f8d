# The native Windows program: the same game over the Win32 kit, one static .exe, and the game's
# tests on the fake kit, run under Wine when cross-built.
add_library(kit_win32 STATIC
  src/platform/win32/win32_window.cpp
  src/platform/win32/win32_log.cpp
  src/platform/win32/win32_put.cpp
  src/platform/win32/win32_process.cpp
  src/platform/win32/win32_files.cpp
  $<TARGET_OBJECTS:kit_core>)
target_link_libraries(kit_win32 PUBLIC kit_core gdi32 user32 ole32 shell32 dwmapi)

set(RUN_DIR ${CMAKE_BINARY_DIR}/run)
add_executable(quillomarsh WIN32 res/quillomarsh.rc)
target_link_libraries(quillomarsh PRIVATE game kit_win32)
# The C runtime calls WinMain from a library searched after the game: ask for it up front. The
# symbol table is stripped: it names the folders libjpeg-turbo's SIMD sources were built in. The
# PE header carries no link time, so the program's bytes are the commit's alone, however long
# ago it was linked.
target_link_options(quillomarsh PRIVATE -static -s -Wl,-u,WinMain -Wl,--no-insert-timestamp)
set_target_properties(quillomarsh PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
foreach(sprite ubo1.jpg ubo2.jpg ubo3.jpg ubo4.jpg)
  configure_file(assets/${sprite} ${RUN_DIR}/${sprite} COPYONLY)
endforeach()

# The bare Win32 loop the program is measured against under Wine (bench/process_compare).
add_executable(reference_loop_win32 WIN32 bench/reference_loop_win32.cpp)
target_link_libraries(reference_loop_win32 PRIVATE gdi32 user32)
target_link_options(reference_loop_win32 PRIVATE -static)

include(cmake/cross_tests.cmake)
# The sprite files every kit is tested on, read by the Win32 kit and decoded by the cross-built
# libjpeg (Wine reaches the source tree through its drive Z:).
add_executable(kit_win32_tests tests/kit_win32_sprite_file_test.cpp)
target_include_directories(kit_win32_tests PRIVATE tests)
target_link_libraries(kit_win32_tests PRIVATE kit_win32 gtest_main psapi)
target_compile_definitions(kit_win32_tests PRIVATE JPEG_CASES_DIR="Z:${CMAKE_SOURCE_DIR}/tests/data/jpeg")
# The program itself as a process: its exit code at a failed start, its --record.
add_executable(win32_program_tests tests/win32_program_test.cpp)
target_link_libraries(win32_program_tests PRIVATE gtest_main)
target_compile_definitions(win32_program_tests PRIVATE
  PROGRAM_PATH=L"Z:${RUN_DIR}/quillomarsh.exe")
add_dependencies(win32_program_tests quillomarsh)
set(WINE_TEST_ENV "WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
foreach(test game_tests kit_unit_tests kit_win32_tests win32_program_tests)
  target_link_options(${test} PRIVATE -static)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;${WINE_TEST_ENV}")
endforeach()
# The seeded, scripted run whose frame hashes must be the native build's (tests/CMakeLists.txt).
add_executable(frame_hashes tests/frame_hashes.cpp tests/fake_backend.cpp tests/test_jpeg.cpp
               $<TARGET_OBJECTS:kit_core>)
target_link_libraries(frame_hashes PRIVATE game kit_core)
target_link_options(frame_hashes PRIVATE -static)

# `cpack` in the build folder makes the ZIP: the program, its sprites and a short read-me.
install(TARGETS quillomarsh RUNTIME DESTINATION .)
install(FILES assets/ubo1.jpg assets/ubo2.jpg assets/ubo3.jpg assets/ubo4.jpg res/README-Windows.txt
        DESTINATION .)
install(FILES /usr/share/doc/fonts-ipafont-gothic/copyright DESTINATION . RENAME FONT-LICENSE.txt)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

# The installer (build-windows/Quillomarsh-<version>-setup.exe), made with NSIS from the same
# files as the ZIP: res/quillomarsh.nsi.
set(INSTALLER_FILES ${CMAKE_BINARY_DIR}/installer-files)
set(INSTALLER ${CMAKE_BINARY_DIR}/Quillomarsh-${PROJECT_VERSION}-setup.exe)
add_custom_command(OUTPUT ${INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${INSTALLER_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${INSTALLER_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quillomarsh> ${CMAKE_SOURCE_DIR}/assets/ubo1.jpg
          ${CMAKE_SOURCE_DIR}/assets/ubo2.jpg ${CMAKE_SOURCE_DIR}/assets/ubo3.jpg
          ${CMAKE_SOURCE_DIR}/assets/ubo4.jpg ${CMAKE_SOURCE_DIR}/res/README-Windows.txt
          ${CMAKE_SOURCE_DIR}/res/quillomarsh.ico ${INSTALLER_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-ipafont-gothic/copyright
          ${INSTALLER_FILES}/FONT-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${INSTALLER_FILES}/LICENSE.txt
  COMMAND makensis -V2 -DVERSION=${PROJECT_VERSION} -DFILES=${INSTALLER_FILES}
          -DOUTFILE=${INSTALLER} ${CMAKE_SOURCE_DIR}/res/quillomarsh.nsi
  DEPENDS quillomarsh ${CMAKE_SOURCE_DIR}/res/quillomarsh.nsi ${CMAKE_SOURCE_DIR}/res/README-Windows.txt
          ${CMAKE_SOURCE_DIR}/LICENSE
  COMMENT "Making the Windows installer")
add_custom_target(installer ALL DEPENDS ${INSTALLER})
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quillomarsh)
set(CPACK_PACKAGE_FILE_NAME Quillomarsh-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
