# The console tools' tests: masked line input, raw console, tventry and tvband in-process and in a pty.
add_executable(line_input_test line_input_test.cpp)
target_link_libraries(line_input_test PRIVATE line_input scripted_console GTest::gtest_main)
gtest_discover_tests(line_input_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(console_test console_test.cpp)
target_link_libraries(console_test PRIVATE console GTest::gtest_main)
gtest_discover_tests(console_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(tventry_test tventry_test.cpp)
target_link_libraries(tventry_test PRIVATE entry scripted_console GTest::gtest_main)
gtest_discover_tests(tventry_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(tvband_test tvband_test.cpp)
target_link_libraries(tvband_test PRIVATE bandedit scripted_console GTest::gtest_main)
gtest_discover_tests(tvband_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

if(TARGET pty_harness)
  add_executable(tools_e2e_test e2e/tools_e2e_test.cpp)
  target_link_libraries(tools_e2e_test PRIVATE pty_harness GTest::gtest_main)
  target_compile_definitions(tools_e2e_test PRIVATE
    TVENTRY_PATH="$<TARGET_FILE:tventry>" TVBAND_PATH="$<TARGET_FILE:tvband>")
  add_dependencies(tools_e2e_test tventry tvband)
  gtest_discover_tests(tools_e2e_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
endif()

# tvband's destination under an ordinary user's permissions and on a full file system: the built program.
add_executable(tvband_destination_test tvband_destination_test.cpp)
target_link_libraries(tvband_destination_test PRIVATE GTest::gtest_main)
target_include_directories(tvband_destination_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(tvband_destination_test PRIVATE TVBAND_PATH="$<TARGET_FILE:tvband>")
add_dependencies(tvband_destination_test tvband)
gtest_discover_tests(tvband_destination_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

# The built tools as a shell runs them: arguments, piped input, the last line end.
add_executable(tools_program_test tools_program_test.cpp)
target_link_libraries(tools_program_test PRIVATE GTest::gtest_main)
target_include_directories(tools_program_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(tools_program_test PRIVATE
  TVENTRY_PATH="$<TARGET_FILE:tventry>" TVBAND_PATH="$<TARGET_FILE:tvband>")
add_dependencies(tools_program_test tventry tvband)
gtest_discover_tests(tools_program_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
