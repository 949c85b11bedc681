# query/: tvquery in-process through its entry function, and a few runs of the built program.
tarivon_test(tvquery_test tvquery_test.cpp LIBRARIES query RUNS tvquery)
