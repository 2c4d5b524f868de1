# The meeting server's tests link its own code (meet/ is not part of the game).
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
