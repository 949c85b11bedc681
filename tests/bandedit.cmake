# bandedit/: tvband in-process on the scripted console, and the built program's destination under an
# ordinary user's permissions and on a full file system.
tarivon_test(tvband_test tvband_test.cpp LIBRARIES bandedit scripted_console)
tarivon_test(tvband_destination_test tvband_destination_test.cpp RUNS tvband file_faults TIMEOUT 60)
