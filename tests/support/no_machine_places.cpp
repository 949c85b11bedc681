// Linked into every test program: the configuration places of the machine and of the user who
// runs the tests are out of reach, for the tests and for every program they start. A test that
// wants a place sets it itself; PATH is left alone, so a test that must find nothing points it
// somewhere empty.
#include <stdlib.h>

namespace {

struct NoMachinePlaces {
  NoMachinePlaces() {
    unsetenv("TARIVON_CFG");
    // Directories that cannot exist stand for the system's and the user's, which are then empty.
    setenv("TARIVON_SYSTEM_DIR", "/nonexistent/tarivon-test/system", 1);
    setenv("XDG_CONFIG_HOME", "/nonexistent/tarivon-test/user", 1);
  }
};

const NoMachinePlaces no_machine_places;

}  // namespace
