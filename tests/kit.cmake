# kit/: the window kit's tests, run on the scripted platform.
tarivon_test(kit_test
  kit_screen_test.cpp
  kit_window_test.cpp
  kit_keys_test.cpp
  kit_fields_test.cpp
  kit_clock_test.cpp
  LIBRARIES kit scripted_platform)
