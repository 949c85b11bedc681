# tarivon's tests: its parts and whole runs on the scripted platform, and the program in a pty.
tarivon_test(analyzer_test
  analyzer_explode_test.cpp
  analyzer_frame_test.cpp
  analyzer_screens_test.cpp
  analyzer_results_test.cpp
  analyzer_compute_test.cpp
  LIBRARIES analyzer scripted_platform
  DEFINITIONS TARIVON_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")

get_property(analyzer_sound GLOBAL PROPERTY tarivon_sound)
if(analyzer_sound)
  set(analyzer_sound 1)
else()
  set(analyzer_sound 0)
endif()
tarivon_test(tarivon_e2e_test e2e/tarivon_e2e_test.cpp LIBRARIES pty_harness ${CMAKE_DL_LIBS} RUNS tarivon
             DEFINITIONS TARIVON_DATA_DIR="${PROJECT_SOURCE_DIR}/data" TARIVON_SOUND_BUILT=${analyzer_sound}
             TIMEOUT 120)

# A record's fields as tarivon, tvquery and tvdb show them.
tarivon_test(shown_fields_test shown_fields_test.cpp LIBRARIES analyzer scripted_platform query dbtool
             DEFINITIONS TARIVON_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
