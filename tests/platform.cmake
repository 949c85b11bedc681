# platform/: the key decoder of the tty layer, the terminal's colours, tones and screen writer, and
# the raw console.
tarivon_test(terminal_keys_test terminal_keys_test.cpp LIBRARIES tty)
tarivon_test(terminal_output_test terminal_output_test.cpp LIBRARIES terminal_platform ansi_caps pty_harness)
tarivon_test(console_test console_test.cpp LIBRARIES console)
