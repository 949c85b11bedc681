# dbtool/: tvdb in-process through its entry function, and runs of the built program.
# file_faults (tests/support) is preloaded into tvdb to show that a failed sync is a failed write.
tarivon_test(tvdb_test tvdb_test.cpp LIBRARIES dbtool RUNS tvdb file_faults)
