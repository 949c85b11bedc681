# line_input/: the tools' masked line input on the scripted console.
tarivon_test(line_input_test line_input_test.cpp LIBRARIES line_input scripted_console)
