# Tests of the shared database code, the configuration and the pricing.
add_executable(prefix_db_test prefix_db_test.cpp)
target_link_libraries(prefix_db_test PRIVATE common GTest::gtest_main)
gtest_discover_tests(prefix_db_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(locate_file_test locate_file_test.cpp)
target_link_libraries(locate_file_test PRIVATE common GTest::gtest_main)
gtest_discover_tests(locate_file_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

# Configuration and pricing need only their own two sources, not the rest of the analyzer.
add_executable(config_test config_test.cpp
  ${PROJECT_SOURCE_DIR}/analyzer/config.cpp ${PROJECT_SOURCE_DIR}/analyzer/pricing.cpp)
target_include_directories(config_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(config_test PRIVATE common GTest::gtest_main)
gtest_discover_tests(config_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(pricing_test pricing_test.cpp ${PROJECT_SOURCE_DIR}/analyzer/pricing.cpp)
target_include_directories(pricing_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pricing_test PRIVATE common GTest::gtest_main)
gtest_discover_tests(pricing_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(sample_data_test sample_data_test.cpp
  ${PROJECT_SOURCE_DIR}/analyzer/config.cpp ${PROJECT_SOURCE_DIR}/analyzer/pricing.cpp)
target_include_directories(sample_data_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(sample_data_test PRIVATE SAMPLE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
target_link_libraries(sample_data_test PRIVATE common GTest::gtest_main)
gtest_discover_tests(sample_data_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

add_executable(text_test text_test.cpp)
target_link_libraries(text_test PRIVATE common GTest::gtest_main)
gtest_discover_tests(text_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
