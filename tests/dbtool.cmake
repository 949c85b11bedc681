# dbtool/: tvdb in-process through its entry function, and runs of the built program (one with a
# failing fsync preloaded).
tarivon_test(tvdb_test tvdb_test.cpp LIBRARIES dbtool RUNS tvdb failing_fsync)
