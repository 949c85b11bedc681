# Proof under bad input and faults: the tools killed mid-session, tarivon under signals and a lost
# terminal, files that are directories, FIFOs, unreadable or full, a huge PATH.
tarivon_test(proof_crash_test proof_crash_test.cpp LIBRARIES pty_harness RUNS tventry tvband tarivon TIMEOUT 120)
tarivon_test(proof_resource_test proof_resource_test.cpp LIBRARIES analyzer scripted_platform
             RUNS tventry tvband tvdb TIMEOUT 120)

# Peak resident memory of a program driven in a pty (bench/proof_memory.sh).
add_executable(proof_rss_probe proof_rss_probe.cpp)
target_link_libraries(proof_rss_probe PRIVATE pty_harness)

# Each writer crashed at every call that changes a file, in turn (the crash_at_call preload).
tarivon_test(proof_crash_steps_test proof_crash_steps_test.cpp RUNS tvband tventry tvdb crash_at_call
             DEFINITIONS TARIVON_DATA_DIR="${PROJECT_SOURCE_DIR}/data" TIMEOUT 120)
