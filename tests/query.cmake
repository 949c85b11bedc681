# query/: tvquery in-process through its entry function, and a few runs of the built program; the
# start times and the call records it rates. file_faults (tests/support) is preloaded into tvquery
# to fail the reads of its configuration.
tarivon_test(tvquery_test tvquery_test.cpp LIBRARIES query RUNS tvquery file_faults)
tarivon_test(start_time_test start_time_test.cpp LIBRARIES query)
tarivon_test(call_rows_test call_rows_test.cpp LIBRARIES query RUNS tvquery)
