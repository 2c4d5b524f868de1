# The meeting server's tests link its rooms, pages and loop (zor_meet); the game holds only its protocol.
target_link_libraries(zor_tests_meet PRIVATE zor_meet)
if(ZOR_FUZZ)
  foreach(target datagram page)
    add_executable(zor_fuzz_meet_${target} ${CMAKE_CURRENT_SOURCE_DIR}/meet/fuzz/meet_${target}_fuzz.cpp
                   ${CMAKE_SOURCE_DIR}/meet/protocol.cpp)
    target_link_libraries(zor_fuzz_meet_${target} PRIVATE zor_meet)
    target_link_options(zor_fuzz_meet_${target} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
target_link_libraries(zor_meet_allocation_process_test PRIVATE zor_meet)
# The program itself: its flags, its log and its signals.
add_test(NAME meet_process COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/meet/meet_process.sh $<TARGET_FILE:zor-meet>
         ${CMAKE_CURRENT_BINARY_DIR}/meet_process $<TARGET_FILE:zor-headless>)
set_tests_properties(meet_process PROPERTIES TIMEOUT 60 FAIL_REGULAR_EXPRESSION "FAIL:")
# Two homes behind routers that give a new port per destination meet by code
# and play through the relay, in network namespaces of their own (root only).
add_test(NAME meet_nat_homes COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/meet/nat_meet.sh $<TARGET_FILE:zor-headless>
         $<TARGET_FILE:zor-meet> 28800 ${CMAKE_CURRENT_BINARY_DIR}/meet_nat_homes)
set_tests_properties(meet_nat_homes PROPERTIES TIMEOUT 120 PROCESSORS 3 SKIP_RETURN_CODE 77 RUN_SERIAL FALSE
                     FAIL_REGULAR_EXPRESSION "FAIL:")
