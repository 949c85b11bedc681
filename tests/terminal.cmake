# The terminal platform's tests: key decoding, colours and tones, and end-to-end runs in a pseudo-terminal.
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/e2e ${CMAKE_CURRENT_BINARY_DIR}/e2e)

add_executable(terminal_keys_test terminal_keys_test.cpp)
target_link_libraries(terminal_keys_test PRIVATE tty GTest::gtest_main)
gtest_discover_tests(terminal_keys_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(terminal_output_test terminal_output_test.cpp)
target_link_libraries(terminal_output_test PRIVATE terminal_platform pty_harness GTest::gtest_main)
gtest_discover_tests(terminal_output_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(terminal_pty_test terminal_pty_test.cpp)
target_link_libraries(terminal_pty_test PRIVATE pty_harness GTest::gtest_main)
gtest_discover_tests(terminal_pty_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
