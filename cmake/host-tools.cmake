# A cross build cannot run what it compiles, so the build-time tools (and, for
# the tests under Wine, the Linux harness to compare with) come from a native
# build of this same source tree inside the cross build folder. It is
# configured here, once, and built before anything that runs its tools.
set(ZOR_HOST_BUILD_DIR ${CMAKE_BINARY_DIR}/host)
set(ZOR_HOST_ASSETC ${ZOR_HOST_BUILD_DIR}/tools/zor-assetc)
set(ZOR_HOST_ICON_TOOL ${ZOR_HOST_BUILD_DIR}/tools/zor-make-ico)
set(ZOR_HOST_HEADLESS ${ZOR_HOST_BUILD_DIR}/zor-headless)
set(ZOR_HOST_MEET ${ZOR_HOST_BUILD_DIR}/zor-meet)

# With Wine on this machine, the tests run the Windows programs and compare
# them with the native ones.
find_program(ZOR_WINE_PROGRAM NAMES wine wine64)
if(ZOR_WINE_PROGRAM)
  option(ZOR_WINE_TESTS "Test the Windows build under Wine against the native harness" ON)
else()
  option(ZOR_WINE_TESTS "Test the Windows build under Wine against the native harness" OFF)
endif()

if(NOT EXISTS ${ZOR_HOST_BUILD_DIR}/CMakeCache.txt)
  message(STATUS "Configuring the native build of the build-time tools in ${ZOR_HOST_BUILD_DIR}")
  # The toolchain must not reach the native build, not even from the environment.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_TOOLCHAIN_FILE --unset=CC --unset=CXX
            ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${ZOR_HOST_BUILD_DIR} -G ${CMAKE_GENERATOR}
            -DCMAKE_BUILD_TYPE=Release -DZOR_TESTS=OFF -DZOR_BENCH=OFF -DZOR_SDL=OFF
    RESULT_VARIABLE host_result OUTPUT_VARIABLE host_output ERROR_VARIABLE host_output)
  if(NOT host_result EQUAL 0)
    file(REMOVE ${ZOR_HOST_BUILD_DIR}/CMakeCache.txt)
    message(FATAL_ERROR "${host_output}\n"
      "The Windows build runs its asset compiler and icon tool on this machine, and the native "
      "build of them failed to configure (above). It needs cmake, ninja, a native g++ and libpng: "
      "on Debian or Ubuntu run tools/build-windows.sh, which installs them and builds everything.")
  endif()
endif()

set(host_targets zor-assetc zor-make-ico)
set(host_outputs ${ZOR_HOST_ASSETC} ${ZOR_HOST_ICON_TOOL})
if(ZOR_WINE_TESTS)
  list(APPEND host_targets zor-headless zor-meet)
  list(APPEND host_outputs ${ZOR_HOST_HEADLESS} ${ZOR_HOST_MEET})
endif()
add_custom_target(zor_host_tools
  COMMAND ${CMAKE_COMMAND} --build ${ZOR_HOST_BUILD_DIR} --target ${host_targets}
  BYPRODUCTS ${host_outputs}
  COMMENT "Native build-time tools"
  USES_TERMINAL
  VERBATIM)
