# The terminal platform's tests: key decoding, colours and tones, and the pseudo-terminal harness itself.
tarivon_test(terminal_keys_test terminal_keys_test.cpp LIBRARIES tty)
tarivon_test(terminal_output_test terminal_output_test.cpp LIBRARIES terminal_platform ansi_caps pty_harness)
tarivon_test(terminal_pty_test terminal_pty_test.cpp LIBRARIES pty_harness)
