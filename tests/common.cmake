# common/: the DOS text files and the prefix database, the data-file lookup, CP437 and UTF-8.
tarivon_test(prefix_db_test prefix_db_test.cpp LIBRARIES common)
tarivon_test(locate_file_test locate_file_test.cpp LIBRARIES common)
tarivon_test(scratch_files_test scratch_files_test.cpp LIBRARIES common)
tarivon_test(text_test text_test.cpp LIBRARIES common)

# The include prefixes each folder of the programs may use.
tarivon_test(layering_test layering_test.cpp DEFINITIONS TARIVON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# What every built program answers to --help and --version.
tarivon_test(program_answer_test program_answer_test.cpp RUNS tarivon tventry tvband tvquery tvdb
             DEFINITIONS TARIVON_VERSION="${PROJECT_VERSION}" LICENSE_PATH="${PROJECT_SOURCE_DIR}/LICENSE")
