# The harness's parsers are tested with the backend; and one whole run of zor-headless.
target_sources(zor_tests_platform PRIVATE ${CMAKE_SOURCE_DIR}/shell/harness/script.cpp)
add_test(NAME platform.harnessRunsFramesAndShoots
         COMMAND ${CMAKE_COMMAND} -DHEADLESS=$<TARGET_FILE:zor-headless>
                 -DSHOT=${CMAKE_CURRENT_BINARY_DIR}/harness_run_299.png
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/harness_run.cmake)
# The SDL game's window on an X11 desktop (private Xvfb display, openbox).
if(TARGET zor)
  add_test(NAME platform.desktopWindow
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform/desktop_window.sh $<TARGET_FILE:zor>
                   ${CMAKE_SOURCE_DIR}/platform/sdl/zor.desktop)
  set_tests_properties(platform.desktopWindow PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 400)
endif()
# The SDL game's window driven by a virtual game pad (SDL's virtual joystick,
# preloaded into the game by the test): start, fly, fire, pause, and the high
# score kept across two runs.
if(TARGET zor)
  add_library(zor_virtual_pad MODULE ${CMAKE_CURRENT_SOURCE_DIR}/platform/virtual_pad.c)
  target_link_libraries(zor_virtual_pad PRIVATE SDL2::SDL2 ${CMAKE_DL_LIBS})
  add_test(NAME platform.windowPad
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform/window_pad.sh $<TARGET_FILE:zor>
                   $<TARGET_FILE:zor_virtual_pad>)
  set_tests_properties(platform.windowPad PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
