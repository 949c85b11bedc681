// tvdb on the command line.
#include <iostream>
#include <string_view>
#include <vector>

#include "dbtool/tvdb.h"

// Hands the arguments behind the program name and the standard streams to run_tvdb, whose result
// is the exit code.
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dbtool::run_tvdb(args, std::cin, std::cout, std::cerr);
}
