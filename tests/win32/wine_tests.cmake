# The Windows build under Wine, against the native harness of the same tree
# (built in the cross build's host folder, cmake/host-tools.cmake).
add_executable(zor-window-driver ${CMAKE_SOURCE_DIR}/tests/win32/driver/window_driver.cpp)
target_link_options(zor-window-driver PRIVATE -static -static-libgcc -static-libstdc++)

set(win32_tests ${CMAKE_SOURCE_DIR}/tests/win32)
set(win32_work ${CMAKE_BINARY_DIR}/wine-tests)

# The same scripted runs give the same per-frame figures, line for line.
add_test(NAME win32_stats_match_linux
         COMMAND bash ${win32_tests}/stats_match.sh ${ZOR_HOST_HEADLESS} $<TARGET_FILE:zor-headless>
                 ${win32_work}/stats)
# Network play over loopback between the Windows and the Linux harness.
add_test(NAME win32_net_with_linux
         COMMAND bash ${win32_tests}/net_with_linux.sh ${ZOR_HOST_HEADLESS} $<TARGET_FILE:zor-headless>
                 ${CMAKE_SOURCE_DIR}/tests/net/two_copies.sh ${win32_work}/net)
# The same over IPv6.
add_test(NAME win32_net_with_linux_ipv6
         COMMAND bash ${win32_tests}/net_with_linux.sh ${ZOR_HOST_HEADLESS} $<TARGET_FILE:zor-headless>
                 ${CMAKE_SOURCE_DIR}/tests/net/two_copies.sh ${win32_work}/net6 ::1)
# Meeting by a room code through the Linux zor-meet, the Windows copy joining over IPv6.
if(NOT ZOR_HOST_MEET)
  message(FATAL_ERROR "the Wine tests need the native zor-meet of the host build (ZOR_HOST_MEET)")
endif()
# They play on the direct path; through a relay-only server, on the relay.
add_test(NAME win32_meet_with_linux
         COMMAND bash ${win32_tests}/net_with_linux.sh ${ZOR_HOST_HEADLESS} $<TARGET_FILE:zor-headless>
                 ${CMAKE_SOURCE_DIR}/tests/net/two_copies.sh ${win32_work}/meet ::1 ${ZOR_HOST_MEET})
add_test(NAME win32_meet_relayed_with_linux
         COMMAND ${CMAKE_COMMAND} -E env MEET_FLAGS=--relay-only MEET_PATH=relayed
                 bash ${win32_tests}/net_with_linux.sh ${ZOR_HOST_HEADLESS} $<TARGET_FILE:zor-headless>
                 ${CMAKE_SOURCE_DIR}/tests/net/two_copies.sh ${win32_work}/meet-relayed ::1 ${ZOR_HOST_MEET})
# The game's window: attract world, minimise and restore by every path, P, close.
add_test(NAME win32_window
         COMMAND bash ${win32_tests}/window_test.sh $<TARGET_FILE:zor> $<TARGET_FILE:zor-window-driver>
                 ${win32_work}/window)
# Enter, the arrows, pause, and the settings kept in %APPDATA%.
add_test(NAME win32_player_keys
         COMMAND bash ${win32_tests}/player_keys_test.sh $<TARGET_FILE:zor> ${win32_work}/player_keys)
set_tests_properties(win32_player_keys PROPERTIES SKIP_RETURN_CODE 77 FAIL_REGULAR_EXPRESSION "FAIL:" TIMEOUT 300
                     PROCESSORS 2)
set_tests_properties(win32_stats_match_linux win32_net_with_linux win32_net_with_linux_ipv6 win32_meet_with_linux
                     win32_meet_relayed_with_linux win32_window PROPERTIES SKIP_RETURN_CODE 77 FAIL_REGULAR_EXPRESSION "FAIL:")
set_tests_properties(win32_stats_match_linux PROPERTIES TIMEOUT 300)
# Alone: the two-copy checks (new game adopted within 400 ticks, rock fields
# apart for at most 128 ticks) are sensitive to a loaded machine, between two
# Linux copies too.
set_tests_properties(win32_net_with_linux win32_net_with_linux_ipv6 win32_meet_with_linux win32_meet_relayed_with_linux
                     PROPERTIES TIMEOUT 300
                     PROCESSORS 2 RUN_SERIAL TRUE)
set_tests_properties(win32_window PROPERTIES TIMEOUT 300 PROCESSORS 2)
