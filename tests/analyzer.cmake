# tarivon's tests: its parts and whole runs on the scripted platform, and the program in a pty.
add_executable(analyzer_test
  analyzer_explode_test.cpp
  analyzer_frame_test.cpp
  analyzer_screens_test.cpp
  analyzer_results_test.cpp
  analyzer_compute_test.cpp
)
target_link_libraries(analyzer_test PRIVATE analyzer scripted_platform GTest::gtest_main)
target_compile_definitions(analyzer_test PRIVATE TARIVON_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
gtest_discover_tests(analyzer_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(tarivon_e2e_test e2e/tarivon_e2e_test.cpp)
target_link_libraries(tarivon_e2e_test PRIVATE pty_harness GTest::gtest_main)
target_compile_definitions(tarivon_e2e_test PRIVATE
  TARIVON_PATH="$<TARGET_FILE:tarivon>" TARIVON_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
add_dependencies(tarivon_e2e_test tarivon)
gtest_discover_tests(tarivon_e2e_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
