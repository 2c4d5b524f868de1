# Network tests beyond the unit binary: the lossy relay tool, the two-copy
# loopback runs and the receive-path fuzz target.
add_executable(zor_lossy_relay ${CMAKE_CURRENT_SOURCE_DIR}/net/relay/lossy_relay.cpp)

# Two copies of the game for half a minute of real time each, directly and
# through the relay (a fifth of the datagrams dropped, some duplicated or
# reordered; or one copy's port moved mid-match), on ports the system reports
# free; the script bounds every process.
foreach(route plain lossy moved)
  add_test(NAME net_two_copies_${route}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh $<TARGET_FILE:zor-headless>
                   $<TARGET_FILE:zor_lossy_relay> ${route} 28800
                   ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_${route})
  set_tests_properties(net_two_copies_${route} PROPERTIES TIMEOUT 120 PROCESSORS 2
                       FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()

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
