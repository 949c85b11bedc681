# analyzer/: tarivon's parts and whole runs on the scripted platform, against the golden screens.
tarivon_test(analyzer_test
  analyzer_explode_test.cpp
  analyzer_frame_test.cpp
  analyzer_screens_test.cpp
  analyzer_results_test.cpp
  analyzer_compute_test.cpp
  LIBRARIES analyzer scripted_platform
  DEFINITIONS TARIVON_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
