# tvquery and tvdb: in-process through their entry functions, and a few runs of the built programs.
# file_faults (tests/support) is preloaded into tvquery to fail the reads of its configuration, and
# into tvdb to show that a failed sync is a failed write.
tarivon_test(tvquery_test tvquery_test.cpp LIBRARIES query RUNS tvquery file_faults)
tarivon_test(start_time_test start_time_test.cpp LIBRARIES query)
tarivon_test(call_rows_test call_rows_test.cpp LIBRARIES query RUNS tvquery)

tarivon_test(tvdb_test tvdb_test.cpp LIBRARIES dbtool RUNS tvdb file_faults)
