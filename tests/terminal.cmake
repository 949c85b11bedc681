# The terminal platform's tests: key decoding, colours and tones, and the pseudo-terminal harness itself.
tarivon_test(terminal_keys_test terminal_keys_test.cpp LIBRARIES tty)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TERMINAL_NCURSESW REQUIRED IMPORTED_TARGET ncursesw)  # terminfo's own strings, to compare
tarivon_test(terminal_output_test terminal_output_test.cpp e2e/terminfo_strings.cpp
             LIBRARIES terminal_platform pty_harness PkgConfig::TERMINAL_NCURSESW)
tarivon_test(terminal_pty_test terminal_pty_test.cpp LIBRARIES pty_harness)
