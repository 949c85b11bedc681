// tvband on the terminal.
#include "bandedit/tvband.h"
#include "platform/console/raw_console.h"

int main() {
  console::RawConsole console;
  return bandedit::run_tvband(console);
}
