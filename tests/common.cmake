# common/: the DOS text files and the prefix database, the data-file lookup, CP437 and UTF-8.
tarivon_test(prefix_db_test prefix_db_test.cpp LIBRARIES common)
tarivon_test(locate_file_test locate_file_test.cpp LIBRARIES common)
tarivon_test(text_test text_test.cpp LIBRARIES common)
