# Tests of the shared database code, the configuration and the pricing.
tarivon_test(prefix_db_test prefix_db_test.cpp LIBRARIES common)
tarivon_test(locate_file_test locate_file_test.cpp LIBRARIES common)
tarivon_test(scratch_files_test scratch_files_test.cpp LIBRARIES common)

# Configuration, pricing and the rest of the tariff.
tarivon_test(config_test config_test.cpp LIBRARIES tariff)
tarivon_test(pricing_test pricing_test.cpp LIBRARIES tariff)
tarivon_test(sample_data_test sample_data_test.cpp LIBRARIES tariff DEFINITIONS SAMPLE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
tarivon_test(tariff_test tariff_test.cpp LIBRARIES tariff)
tarivon_test(text_test text_test.cpp LIBRARIES common)
tarivon_test(periods_test periods_test.cpp LIBRARIES tariff)

# The include prefixes each folder of the programs may use.
tarivon_test(layering_test layering_test.cpp DEFINITIONS TARIVON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# What every built program answers to --help and --version.
tarivon_test(program_answer_test program_answer_test.cpp RUNS tarivon tventry tvband tvquery tvdb
             DEFINITIONS TARIVON_VERSION="${PROJECT_VERSION}" LICENSE_PATH="${PROJECT_SOURCE_DIR}/LICENSE")
