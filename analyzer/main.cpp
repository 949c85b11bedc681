// tarivon on the terminal.
#include <cstdio>
#include <string_view>
#include <vector>

#include "analyzer/tarivon.h"
#include "platform/terminal/terminal_platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  int code = 0;
  int signal = 0;
  try {
    terminal::TerminalPlatform platform;
    code = analyzer::run_tarivon(platform, args);
    signal = platform.ending_signal();
  } catch (const terminal::TerminalError& e) {
    std::fprintf(stderr, "tarivon: %s\n", e.what());
    return 1;
  }
  return terminal::exit_status(code, signal);
}
