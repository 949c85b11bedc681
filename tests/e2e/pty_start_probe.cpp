// How long two programs take to show their first screen in a pseudo-terminal, measured in pairs: the
// wall time from the start of the program to the arrival of the output that completes a text of its
// first screen, and the CPU time the program had used by then. The two run in turn, the one that goes
// first alternating, so a host whose load changes from second to second weighs on both alike; the
// ratio is the median of the pairs' ratios.
// Usage: pty_start_probe [--runs N] [--term TERM] TEXT_A PROGRAM_A [ARGS] -- TEXT_B PROGRAM_B [ARGS]
// TEXT is what the first screen shows once it is drawn. Exit code 0 when measured, 2 when not.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/vterm_screen.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Program {
  std::string text;
  std::vector<std::string> argv;
};

struct Start {
  double wall_ms = -1;
  double cpu_ms = -1;
};

double cpu_ms_of(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  return sched >> ns ? static_cast<double>(ns) / 1e6 : -1;
}

bool shows(const test::VtermScreen& vt, const std::string& text, int rows) {
  for (int row = 0; row < rows; ++row)
    if (vt.row_text(row).find(text) != std::string::npos) return true;
  return false;
}

Start start_once(const Program& p, const std::string& term) {
  test::PtyOptions o;
  o.argv = p.argv;
  // Nothing of the user's that would make either program do more: no pager set-up, no colours asked.
  o.env = {"TERM=" + term, "LINES", "COLUMNS", "LESS", "LESSOPEN", "LESSCLOSE", "NO_COLOR", "TARIVON_SOUND"};
  test::VtermScreen vt(o.rows, o.cols);
  const auto t0 = Clock::now();
  test::PtySession pty(o);
  // The time a chunk arrived, taken before the emulator reads it: what the probe spends on reading
  // the bytes is no part of the program's start.
  Clock::time_point arrived{};
  pty.on_output = [&](std::string_view bytes) {
    arrived = Clock::now();
    vt.feed(bytes);
  };
  Start s;
  if (!pty.wait_until([&] { return shows(vt, p.text, o.rows); }, 5000ms)) return s;
  s.cpu_ms = cpu_ms_of(pty.pid());
  s.wall_ms = std::chrono::duration<double, std::milli>(arrived - t0).count();
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 41;
  std::string term = "xterm-256color";
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0 && argv[i][2] != '\0'; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--term") == 0)
      term = argv[i + 1];
    else {
      std::fprintf(stderr, "pty_start_probe: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  Program a, b;
  Program* p = &a;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0 && p == &a) {
      p = &b;
    } else if (p->text.empty()) {
      p->text = argv[i];
    } else {
      p->argv.emplace_back(argv[i]);
    }
  }
  if (a.argv.empty() || b.argv.empty() || runs < 1) {
    std::fprintf(stderr,
                 "usage: pty_start_probe [--runs N] [--term TERM] TEXT PROGRAM... -- TEXT PROGRAM...\n");
    return 2;
  }
  std::vector<double> wall_a, wall_b, cpu_a, cpu_b, wall_ratio, cpu_ratio;
  for (int n = 0; n < runs; ++n) {
    Start sa, sb;
    if (n % 2 == 0) {
      sa = start_once(a, term);
      sb = start_once(b, term);
    } else {
      sb = start_once(b, term);
      sa = start_once(a, term);
    }
    if (sa.wall_ms < 0 || sb.wall_ms < 0) {
      std::fprintf(stderr, "pty_start_probe: \"%s\" did not appear\n", (sa.wall_ms < 0 ? a : b).text.c_str());
      return 2;
    }
    wall_a.push_back(sa.wall_ms);
    wall_b.push_back(sb.wall_ms);
    cpu_a.push_back(sa.cpu_ms);
    cpu_b.push_back(sb.cpu_ms);
    wall_ratio.push_back(sa.wall_ms / sb.wall_ms);
    if (sb.cpu_ms > 0) cpu_ratio.push_back(sa.cpu_ms / sb.cpu_ms);
  }
  std::printf("first screen, median of %d pairs on %s:\n", runs, term.c_str());
  std::printf("  %-10s wall %6.2f ms  CPU %6.2f ms\n", a.argv[0].substr(a.argv[0].rfind('/') + 1).c_str(),
              median(wall_a), median(cpu_a));
  std::printf("  %-10s wall %6.2f ms  CPU %6.2f ms\n", b.argv[0].substr(b.argv[0].rfind('/') + 1).c_str(),
              median(wall_b), median(cpu_b));
  std::printf("wall_ratio=%.3f cpu_ratio=%.3f\n", median(wall_ratio), median(cpu_ratio));
  return 0;
}
