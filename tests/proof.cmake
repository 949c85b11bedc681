# Proof under bad input and faults: the tools killed mid-session, tarivon under signals and a lost
# terminal, files that are directories, FIFOs, unreadable or full, a huge PATH.
add_executable(proof_crash_test proof_crash_test.cpp)
target_link_libraries(proof_crash_test PRIVATE pty_harness GTest::gtest_main)
target_compile_definitions(proof_crash_test PRIVATE
  TVENTRY_PATH="$<TARGET_FILE:tventry>" TVBAND_PATH="$<TARGET_FILE:tvband>" TARIVON_PATH="$<TARGET_FILE:tarivon>")
add_dependencies(proof_crash_test tventry tvband tarivon)
gtest_discover_tests(proof_crash_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

add_executable(proof_resource_test proof_resource_test.cpp)
target_link_libraries(proof_resource_test PRIVATE analyzer scripted_platform GTest::gtest_main)
target_compile_definitions(proof_resource_test PRIVATE
  TVENTRY_PATH="$<TARGET_FILE:tventry>" TVBAND_PATH="$<TARGET_FILE:tvband>" TVDB_PATH="$<TARGET_FILE:tvdb>")
add_dependencies(proof_resource_test tventry tvband tvdb)
gtest_discover_tests(proof_resource_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

# Peak resident memory of a program driven in a pty (bench/proof_memory.sh).
add_executable(proof_rss_probe proof_rss_probe.cpp)
target_link_libraries(proof_rss_probe PRIVATE pty_harness)
