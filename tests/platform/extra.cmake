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
