# tarivon's lookup and whole run on the scripted platform (bench/analyzer.sh prints and checks them).
add_executable(analyzer_bench analyzer_bench.cpp)
target_link_libraries(analyzer_bench PRIVATE analyzer scripted_platform terminal_platform ansi_caps benchmark::benchmark)
