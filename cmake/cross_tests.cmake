# The tests that need no window, for the builds that cross-compile (Windows, the web): GoogleTest
# from Debian's sources, the game on the fake kit, and the kit core's tests on its scripted
# backend. Each build runs them its own way (under Wine, under Node).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(game_tests tests/fake_kit.cpp tests/frame_loop_test.cpp tests/creatures_test.cpp
               tests/kind_buttons_test.cpp)
target_link_libraries(game_tests PRIVATE game gtest_main gmock)
add_executable(kit_unit_tests tests/damage_test.cpp tests/convert565_test.cpp
               tests/frame_pacer_test.cpp
               tests/overlay_text_test.cpp
               tests/raster565_test.cpp tests/kit_core_test.cpp tests/fake_backend.cpp tests/test_jpeg.cpp
               tests/allocation_count.cpp
               $<TARGET_OBJECTS:kit_core>)
target_link_libraries(kit_unit_tests PRIVATE kit_core gtest_main gmock)
