# tvquery and tvdb: in-process through their entry functions, and a few runs of the built programs.
add_executable(tvquery_test tvquery_test.cpp)
target_link_libraries(tvquery_test PRIVATE query GTest::gtest_main)
target_compile_definitions(tvquery_test PRIVATE TVQUERY_PATH="$<TARGET_FILE:tvquery>")
add_dependencies(tvquery_test tvquery)
gtest_discover_tests(tvquery_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

# A library whose fsync always fails, preloaded into tvdb to show that a failed sync is a failed write.
add_library(failing_fsync SHARED support/failing_fsync.c)
add_executable(tvdb_test tvdb_test.cpp)
target_link_libraries(tvdb_test PRIVATE dbtool GTest::gtest_main)
target_compile_definitions(tvdb_test PRIVATE TVDB_PATH="$<TARGET_FILE:tvdb>"
  FAILING_FSYNC_PATH="$<TARGET_FILE:failing_fsync>")
add_dependencies(tvdb_test tvdb failing_fsync)
gtest_discover_tests(tvdb_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
