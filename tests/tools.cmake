# The console tools' tests: masked line input, raw console, tventry and tvband in-process and in a pty.
tarivon_test(line_input_test line_input_test.cpp LIBRARIES line_input scripted_console)
tarivon_test(console_test console_test.cpp LIBRARIES console)
tarivon_test(tventry_test tventry_test.cpp LIBRARIES entry scripted_console)
tarivon_test(tvband_test tvband_test.cpp LIBRARIES bandedit scripted_console)
tarivon_test(tools_e2e_test e2e/tools_e2e_test.cpp LIBRARIES pty_harness RUNS tventry tvband)

# tvband's destination under an ordinary user's permissions and on a full file system: the built program.
tarivon_test(tvband_destination_test tvband_destination_test.cpp RUNS tvband file_faults TIMEOUT 60)

# The built tools as a shell runs them: arguments, piped input, the last line end.
tarivon_test(tools_program_test tools_program_test.cpp RUNS tventry tvband file_faults)
