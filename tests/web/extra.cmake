# Where Emscripten is installed, the harness is also built for Node.js and
# must print exactly what the native harness prints, plain and with SIMD
# (tools/build-web.sh).
find_program(ZOR_EMCC emcc)
find_program(ZOR_NODE node)
if(ZOR_EMCC AND ZOR_NODE AND TARGET zor-assetc)
  set(ZOR_WEB_HARNESS_BUILD ${CMAKE_BINARY_DIR}/web-harness)
  add_custom_target(zor_web_harness ALL
    COMMAND ${CMAKE_COMMAND} -E env ZOR_ASSET_COMPILER=$<TARGET_FILE:zor-assetc>
            bash ${CMAKE_SOURCE_DIR}/tools/build-web.sh --harness ${ZOR_WEB_HARNESS_BUILD}
    DEPENDS zor-assetc
    COMMENT "Building the harness for Node.js"
    VERBATIM)
  add_test(NAME web_harness_matches_native
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stats_match.sh $<TARGET_FILE:zor-headless>
                   ${ZOR_WEB_HARNESS_BUILD}/platform/web/zor-headless.js
                   ${ZOR_WEB_HARNESS_BUILD}/platform/web/zor-headless-simd.js)
  # The native hashes come with the benchmarks (bench/, configured after tests/).
  find_package(benchmark QUIET)
  if(ZOR_BENCH AND benchmark_FOUND)
    add_test(NAME web_frame_hashes_match_native
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/frame_hashes_match.sh $<TARGET_FILE:zor_bench_frame_hashes>
                     ${ZOR_WEB_HARNESS_BUILD}/platform/web/zor-frame-hashes.js
                     ${ZOR_WEB_HARNESS_BUILD}/platform/web/zor-frame-hashes-simd.js)
  endif()
endif()
