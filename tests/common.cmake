# Tests of the shared database code, the configuration and the pricing.
tarivon_test(prefix_db_test prefix_db_test.cpp LIBRARIES common)
tarivon_test(locate_file_test locate_file_test.cpp LIBRARIES common)

# Configuration and pricing need only their own two sources, not the rest of the analyzer.
set(analyzer_dir ${PROJECT_SOURCE_DIR}/analyzer)
tarivon_test(config_test config_test.cpp ${analyzer_dir}/config.cpp ${analyzer_dir}/pricing.cpp LIBRARIES common)
tarivon_test(pricing_test pricing_test.cpp ${analyzer_dir}/pricing.cpp LIBRARIES common)
tarivon_test(sample_data_test sample_data_test.cpp ${analyzer_dir}/config.cpp ${analyzer_dir}/pricing.cpp
             LIBRARIES common DEFINITIONS SAMPLE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
