# Network tests beyond the unit binary: the lossy relay tool, the two-copy
# loopback runs and the receive-path fuzz target.
add_executable(zor_lossy_relay ${CMAKE_CURRENT_SOURCE_DIR}/net/relay/lossy_relay.cpp)

# Two copies of the game for a minute and a half of real time each, directly
# and through the relay (a fifth of the datagrams dropped, some duplicated or
# reordered). Each uses its own ports, below the system's ephemeral range; the
# script bounds every process.
foreach(route plain lossy)
  if(route STREQUAL plain)
    set(base_port 21400)
  else()
    set(base_port 21500)
  endif()
  add_test(NAME net_two_copies_${route}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/net/two_copies.sh $<TARGET_FILE:zor-headless>
                   $<TARGET_FILE:zor_lossy_relay> ${route} ${base_port} 28800
                   ${CMAKE_CURRENT_BINARY_DIR}/net_two_copies_${route})
  set_tests_properties(net_two_copies_${route} PROPERTIES TIMEOUT 240 PROCESSORS 2
                       FAIL_REGULAR_EXPRESSION "FAIL:")
endforeach()

if(ZOR_FUZZ)
  add_executable(zor_fuzz_receive ${CMAKE_CURRENT_SOURCE_DIR}/net/receive_fuzz.cpp)
  target_link_libraries(zor_fuzz_receive PRIVATE zor_core zor_platform_headless)
  target_link_options(zor_fuzz_receive PRIVATE -fsanitize=fuzzer)
endif()
