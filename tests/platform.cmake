# platform/: the key decoder of the tty layer, the terminal's colours, tones and screen writer, and
# the raw console.
tarivon_test(terminal_keys_test terminal_keys_test.cpp LIBRARIES tty)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TERMINAL_NCURSESW REQUIRED IMPORTED_TARGET ncursesw)  # terminfo's own strings, to compare
tarivon_test(terminal_output_test terminal_output_test.cpp e2e/terminfo_strings.cpp
             LIBRARIES terminal_platform ansi_caps pty_harness PkgConfig::TERMINAL_NCURSESW)
tarivon_test(console_test console_test.cpp LIBRARIES console)
