// Runs a program in a pseudo-terminal, types keys into it, ends it with Esc and prints its peak
// resident memory (getrusage of the reaped child) and how long it ran.
// Usage: proof_rss_probe [--cwd DIR] [--key BYTES]... [--pause MS] -- PROGRAM [ARGS...]
// Each --key is typed after the program has been quiet for --pause ms (default 500) or has
// written nothing new for 60 s. Exit code 0 when the program ended, 2 when it could not be run or
// did not end.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads until nothing new has come for `quiet`, at most `limit`.
void settle(test::PtySession& pty, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end && !pty.eof())
    if (pty.drain_for(quiet) == 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  test::PtyOptions o;
  std::vector<std::string> keys;
  std::chrono::milliseconds pause = 500ms;
  int i = 1;
  for (; i + 1 < argc && std::strcmp(argv[i], "--") != 0; i += 2) {  // each option takes a value
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--cwd")
      o.cwd = v;
    else if (a == "--key")
      keys.emplace_back(v);
    else if (a == "--pause")
      pause = std::chrono::milliseconds(std::atol(v));
    else {
      std::fprintf(stderr, "proof_rss_probe: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  for (++i; i < argc; ++i) o.argv.emplace_back(argv[i]);
  if (o.argv.empty()) {
    std::fprintf(stderr, "proof_rss_probe: no program given after --\n");
    return 2;
  }
  o.env = {"TERM=xterm-256color", "LINES", "COLUMNS", "PATH=/nonexistent"};
  const auto start = Clock::now();
  std::optional<test::ExitStatus> status;
  {
    test::PtySession pty(o);
    for (const std::string& k : keys) {
      settle(pty, pause, 60s);
      pty.send(k);
    }
    // Esc until it ends: the first may only close a notice.
    for (int n = 0; n < 120 && !status; ++n) {
      settle(pty, pause, 60s);
      pty.send("\x1b");
      status = pty.wait_exit(500ms);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  std::printf("maxrss_kb=%ld seconds=%.2f exit=%s\n", usage.ru_maxrss, seconds,
              status ? test::describe(*status).c_str() : "none");
  return status ? 0 : 2;
}
