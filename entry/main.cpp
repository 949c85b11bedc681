// tventry on the terminal.
#include "entry/tventry.h"
#include "platform/console/raw_console.h"

int main() {
  console::RawConsole console;
  return entry::run_tventry(console);
}
