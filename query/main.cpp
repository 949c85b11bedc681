// tvquery on the command line.
#include <iostream>
#include <string_view>
#include <vector>

#include "query/tvquery.h"

// Hands the arguments behind the program's name to run_tvquery, whose result becomes the exit
// code.
int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return query::run_tvquery(args, std::cout, std::cerr);
}
