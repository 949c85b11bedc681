# The prefix search against a plain read of the same file (bench/find_prefix.sh prints the ratio).
add_executable(find_prefix_bench find_prefix_bench.cpp)
target_link_libraries(find_prefix_bench PRIVATE common benchmark::benchmark)
