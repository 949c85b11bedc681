# tarivon's lookup and whole run on the scripted platform (bench/analyzer.sh prints and checks them).
add_executable(analyzer_bench analyzer_bench.cpp)
target_link_libraries(analyzer_bench PRIVATE analyzer scripted_platform benchmark::benchmark)
# The terminal's screen writer over a lookup's frames.
add_executable(screen_writer_bench screen_writer_bench.cpp)
target_link_libraries(screen_writer_bench PRIVATE analyzer scripted_platform terminal_platform benchmark::benchmark)
target_compile_definitions(screen_writer_bench PRIVATE TARIVON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
