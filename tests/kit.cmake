# The window kit's tests, run on the scripted platform.
add_executable(kit_test
  kit_screen_test.cpp
  kit_window_test.cpp
  kit_keys_test.cpp
  kit_fields_test.cpp
  kit_clock_test.cpp
)
target_link_libraries(kit_test PRIVATE scripted_platform GTest::gtest_main)
gtest_discover_tests(kit_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
