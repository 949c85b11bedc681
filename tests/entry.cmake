# entry/: tventry in-process on the scripted console.
tarivon_test(tventry_test tventry_test.cpp LIBRARIES entry scripted_console)
