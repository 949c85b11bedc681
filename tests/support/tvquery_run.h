// tvquery for tests: in-process through its entry function, or the built program through a shell,
// each giving its exit code and what it wrote to each stream.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "query/tvquery.h"
#include "tests/support/files.h"

namespace test {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

inline Outcome tvquery(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  const int code = query::run_tvquery(args, out, err);
  return {code, out.str(), err.str()};
}

// A shell command line, its standard error in err.txt of the working directory. Only the working
// directory holds a configuration: TARIVON_CFG and XDG_CONFIG_HOME point nowhere, so none of the
// user's may answer.
inline Outcome run_shell(const std::string& command) {
  const std::string line =
      "TARIVON_CFG= XDG_CONFIG_HOME=/nonexistent; export TARIVON_CFG XDG_CONFIG_HOME; { " + command +
      "; } 2>err.txt";
  FILE* p = popen(line.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, read_file("err.txt")};
}

}  // namespace test
