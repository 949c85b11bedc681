// Runs tarivon in a pseudo-terminal and measures what each lookup costs: CPU time, the bytes written to
// the terminal and the frames they came in (bursts of output at least 5 ms apart), with their pacing.
// Usage: pty_lookup_probe [--lookups N] [--term TERM] [--prefix DIGITS] [--max-cpu-ms MS] -- PROGRAM [ARGS]
// Run in a directory with a configuration; the splash and the database window are passed with a key
// each. Exit code 0 when the median CPU time per lookup is within the limit, 1 over it, 2 when it could not
// be measured.
//   pty_lookup_probe --floor FRAMES BYTES: the floor to measure against, as the PROGRAM: on each Enter it
// writes FRAMES frames of BYTES bytes 15 ms apart and does nothing else; Esc ends it.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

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

double cpu_seconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  return sched >> ns ? static_cast<double>(ns) / 1e9 : -1;
}

struct Lookup {
  double cpu_ms = 0;
  std::size_t bytes = 0;
  int frames = 0;
  double span_ms = 0;  // from the first frame to the last
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// What frames with their pauses cost at the least: one write and one sleep each.
int floor_program(int frames, std::size_t bytes) {
  termios t{};
  tcgetattr(STDIN_FILENO, &t);
  cfmakeraw(&t);
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  std::string frame(bytes, 'x');
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\x1b') {
    if (c != '\r') continue;
    for (int n = 0; n < frames; ++n) {
      if (::write(STDOUT_FILENO, frame.data(), frame.size()) < 0) return 1;
      ::poll(nullptr, 0, 15);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
    return floor_program(std::atoi(argv[2]), static_cast<std::size_t>(std::atol(argv[3])));
  int lookups = 9;
  double max_cpu_ms = 2;
  std::string term = "xterm-256color", prefix = "214";
  test::PtyOptions o;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--lookups")
      lookups = std::atoi(v);
    else if (a == "--term")
      term = v;
    else if (a == "--prefix")
      prefix = v;
    else if (a == "--max-cpu-ms")
      max_cpu_ms = std::atof(v);
    else {
      std::fprintf(stderr, "pty_lookup_probe: unknown option %s\n", a.c_str());
      return 2;
    }
    ++i;
  }
  for (++i; i < argc; ++i) o.argv.emplace_back(argv[i]);
  if (o.argv.empty()) {
    std::fprintf(stderr, "pty_lookup_probe: no program given after --\n");
    return 2;
  }
  o.env = {"TERM=" + term, "LINES", "COLUMNS"};
  test::VtermScreen vt(o.rows, o.cols);
  test::PtySession pty(o);
  Clock::time_point last_chunk{};
  std::vector<Clock::time_point> frame_starts;
  pty.on_output = [&](std::string_view bytes) {
    vt.feed(bytes);
    auto now = Clock::now();
    if (now - last_chunk >= 5ms) frame_starts.push_back(now);
    last_chunk = now;
  };
  for (int k = 0; k < 2; ++k) {
    pty.drain_for(1000ms);
    pty.send(" ");
  }
  pty.drain_for(1000ms);
  std::vector<Lookup> runs;
  std::string screen;
  for (int n = 0; n < lookups && !pty.eof(); ++n) {
    frame_starts.clear();
    double before = cpu_seconds(pty.pid());
    std::size_t bytes_before = pty.output().size();
    pty.send(prefix + "\r");
    // Done when nothing has come for 300 ms (frames are 15 ms apart, the clock writes once a second).
    auto started = Clock::now();
    while (pty.drain_for(300ms) > 0 && Clock::now() - started < 10s) {
    }
    double after = cpu_seconds(pty.pid());
    Lookup l;
    l.cpu_ms = (after - before) * 1000;
    l.bytes = pty.output().size() - bytes_before;
    l.frames = static_cast<int>(frame_starts.size());
    if (l.frames > 1)
      l.span_ms =
          std::chrono::duration<double, std::milli>(frame_starts.back() - frame_starts.front()).count();
    if (before < 0 || after < 0) break;
    runs.push_back(l);
    if (n == 0) screen = vt.text();
  }
  pty.send("\x1b");
  pty.wait_exit(3000ms);
  if (static_cast<int>(runs.size()) < lookups) {
    std::fprintf(stderr, "pty_lookup_probe: %s ended before it was measured\n", o.argv[0].c_str());
    return 2;
  }
  std::vector<double> cpu, bytes, frames, span;
  for (const Lookup& l : runs) {
    cpu.push_back(l.cpu_ms);
    bytes.push_back(static_cast<double>(l.bytes));
    frames.push_back(l.frames);
    span.push_back(l.span_ms);
  }
  double m = median(cpu);
  std::printf(
      "lookup of %s on %s, median of %d: CPU %.2f ms (goal at most %.1f ms), %.0f bytes in %.0f frames "
      "over %.0f ms\n",
      prefix.c_str(), term.c_str(), lookups, m, max_cpu_ms, median(bytes), median(frames), median(span));
  std::printf("cpu_ms=%.2f bytes=%.0f frames=%.0f span_ms=%.0f screen_hash=%zu\n", m, median(bytes),
              median(frames), median(span), std::hash<std::string>{}(screen));
  return m <= max_cpu_ms ? 0 : 1;
}
