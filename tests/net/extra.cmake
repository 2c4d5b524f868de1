# Network tests beyond the unit binary: the lossy relay tool, the two-copy
# loopback runs and the receive-path fuzz target.
add_executable(zor_lossy_relay ${CMAKE_CURRENT_SOURCE_DIR}/net/relay/lossy_relay.cpp)

if(ZOR_FUZZ)
  add_executable(zor_fuzz_receive ${CMAKE_CURRENT_SOURCE_DIR}/net/receive_fuzz.cpp)
  target_link_libraries(zor_fuzz_receive PRIVATE zor_core zor_platform_headless)
  target_link_options(zor_fuzz_receive PRIVATE -fsanitize=fuzzer)
endif()
