# Network tests beyond the unit binary: the lossy relay tool, the two-copy
# loopback runs and the receive-path fuzz target.
add_executable(zor_lossy_relay ${CMAKE_CURRENT_SOURCE_DIR}/net/relay/lossy_relay.cpp)
add_executable(zor_slow_link ${CMAKE_CURRENT_SOURCE_DIR}/net/relay/slow_link.cpp)

# Two copies of the game for half a minute of real time each, directly,
# through the relay (a fifth of the datagrams dropped, some duplicated or
# reordered; or one copy's port moved mid-match) and directly with paced
# frames, on ports the system reports free; the script bounds every process.
foreach(route plain lossy paced moved)
  add_test(NAME net_two_copies_${route}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh $<TARGET_FILE:zor-headless>
                   $<TARGET_FILE:zor_lossy_relay> ${route} 28800
                   ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_${route})
  set_tests_properties(net_two_copies_${route} PROPERTIES TIMEOUT 120 PROCESSORS 2
                       FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()
# The same two copies meeting by a room code through zor-meet, then playing
# on the direct path (on loopback it always works).
if(TARGET zor-meet)
  add_test(NAME net_two_copies_meet
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh $<TARGET_FILE:zor-headless>
                   $<TARGET_FILE:zor-meet> meet 28800 ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_meet)
  set_tests_properties(net_two_copies_meet PROPERTIES TIMEOUT 120 PROCESSORS 3 FAIL_REGULAR_EXPRESSION "FAIL:")
  # A slow line hosted, a fast one asked for by the joiner: both keep to the
  # host's, through a server that relays every room.
  add_test(NAME net_two_copies_meet_slow_host
           COMMAND ${CMAKE_COMMAND} -E env JOIN_BITS=115200 MEET_FLAGS=--relay-only MEET_PATH=relayed
                   bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh
                   $<TARGET_FILE:zor-headless> $<TARGET_FILE:zor-meet> meet 9600
                   ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_meet_slow_host)
  set_tests_properties(net_two_copies_meet_slow_host PROPERTIES TIMEOUT 120 PROCESSORS 3 FAIL_REGULAR_EXPRESSION "FAIL:")
  # 9600 bits a second through the relay of a server behind a slow link
  # (100 ms each way, so 200 ms from copy to copy): while A plays the fields
  # agree again within 48 ticks.
  add_test(NAME net_two_copies_meet_slow_link
           COMMAND ${CMAKE_COMMAND} -E env MEET_FLAGS=--relay-only MEET_PATH=relayed SLOW_LINK=$<TARGET_FILE:zor_slow_link>
                   MAX_APART=48 WHILE_A_PLAYS=1 bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh
                   $<TARGET_FILE:zor-headless> $<TARGET_FILE:zor-meet> meet 9600
                   ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_meet_slow_link)
  set_tests_properties(net_two_copies_meet_slow_link PROPERTIES TIMEOUT 120 PROCESSORS 3 FAIL_REGULAR_EXPRESSION "FAIL:")
  # Both copies reach the server by IPv6 ("[::1]:port").
  add_test(NAME net_two_copies_meet_ipv6
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh $<TARGET_FILE:zor-headless>
                   $<TARGET_FILE:zor-meet> meet 28800 ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_meet_ipv6 ::1)
  set_tests_properties(net_two_copies_meet_ipv6 PROPERTIES TIMEOUT 120 PROCESSORS 3 FAIL_REGULAR_EXPRESSION "FAIL:")
endif()

if(ZOR_FUZZ)
  add_executable(zor_fuzz_receive ${CMAKE_CURRENT_SOURCE_DIR}/net/receive_fuzz.cpp)
  target_link_libraries(zor_fuzz_receive PRIVATE zor_core zor_platform_headless)
  target_link_options(zor_fuzz_receive PRIVATE -fsanitize=fuzzer)
endif()

# Long matches of two copies on a virtual clock, joined by an in-process packet
# channel instead of sockets (each copy runs in a process of its own).
file(GLOB ZOR_CONVERGE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/net/converge/*.cpp)
file(GLOB ZOR_CONVERGE_HEADLESS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/headless/*.cpp)
add_executable(zor_tests_net_converge ${ZOR_CONVERGE_SOURCES} ${ZOR_CONVERGE_HEADLESS}
  ${CMAKE_SOURCE_DIR}/platform/posix/files_posix.cpp)
target_link_libraries(zor_tests_net_converge PRIVATE zor_core GTest::gtest_main)
gtest_discover_tests(zor_tests_net_converge DISCOVERY_TIMEOUT 60)
