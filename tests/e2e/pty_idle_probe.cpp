// Runs a program in a pseudo-terminal, leaves it waiting, and measures its CPU time, how often it wakes
// (the sleeps of all its threads that ended) and its terminal output.
// Usage: pty_idle_probe [--seconds N] [--cwd DIR] [--term TERM] [--key BYTES]... [--max-cpu PERCENT]
//                       [--max-wakes PER_SECOND] [--max-bytes PER_SECOND] -- PROGRAM [ARGS...]
// Each --key is typed one second after the start or the key before (to pass start-up screens). Exit code
// 0 within both limits, 1 over one, 2 when the program could not be measured.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/support/files.h"

namespace {

using namespace std::chrono_literals;

// CPU time of a process in seconds, from the scheduler's nanoseconds where the kernel keeps them, else
// from user plus system time in clock ticks; negative when it is gone.
double cpu_seconds(pid_t pid) {
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (sched >> ns) return static_cast<double>(ns) / 1e9;
  const std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: utime, stime
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Context switches of every thread of a process: the voluntary ones (each a sleep, so a wake after
// it) or the others (put off the processor by a busy machine). Negative when it is gone.
long long context_switches(pid_t pid, bool voluntary) {
  const std::string key = voluntary ? "voluntary_ctxt_switches:" : "nonvoluntary_ctxt_switches:";
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  long long total = -1;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(task_dir, ec)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(key, 0) == 0) {
        if (total < 0) total = 0;
        total += std::stoll(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10, max_cpu = 1, max_bytes = 32, max_wakes = 1e9;
  test::PtyOptions o;
  std::string term = "xterm-256color";
  std::vector<std::string> keys;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--seconds")
      seconds = std::atof(v);
    else if (a == "--cwd")
      o.cwd = v;
    else if (a == "--term")
      term = v;
    else if (a == "--key")
      keys.emplace_back(v);
    else if (a == "--max-cpu")
      max_cpu = std::atof(v);
    else if (a == "--max-wakes")
      max_wakes = std::atof(v);
    else if (a == "--max-bytes")
      max_bytes = std::atof(v);
    else {
      std::fprintf(stderr, "pty_idle_probe: unknown option %s\n", a.c_str());
      return 2;
    }
    ++i;
  }
  for (++i; i < argc; ++i) o.argv.emplace_back(argv[i]);
  if (o.argv.empty()) {
    std::fprintf(stderr, "pty_idle_probe: no program given after --\n");
    return 2;
  }
  o.env = {"TERM=" + term, "LINES", "COLUMNS"};
  test::PtySession pty(o);
  for (const std::string& k : keys) {
    pty.drain_for(1000ms);
    pty.send(k);
  }
  pty.drain_for(1000ms);  // settled at its prompt
  double cpu_before = cpu_seconds(pty.pid());
  long long switches_before = context_switches(pty.pid(), true);
  long long others_before = context_switches(pty.pid(), false);
  std::size_t bytes_before = pty.output().size();
  pty.drain_for(std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
  double cpu_after = cpu_seconds(pty.pid());
  long long switches_after = context_switches(pty.pid(), true);
  long long others_after = context_switches(pty.pid(), false);
  std::size_t bytes = pty.output().size() - bytes_before;
  bool ended_early = pty.eof();
  pty.send("\x1b");
  auto status = pty.wait_exit(3000ms);
  if (cpu_before < 0 || cpu_after < 0 || switches_before < 0 || switches_after < 0 || ended_early) {
    std::fprintf(stderr, "pty_idle_probe: %s ended before it was measured\n", o.argv[0].c_str());
    return 2;
  }
  double cpu_percent = (cpu_after - cpu_before) / seconds * 100;
  double per_second = static_cast<double>(bytes) / seconds;
  double wakes = static_cast<double>(switches_after - switches_before) / seconds;
  double preempted = static_cast<double>(others_after - others_before) / seconds;
  std::printf("%s idle for %.0f s:\n", o.argv[0].c_str(), seconds);
  std::printf("  CPU %.3f%% of one core (limit %g%%)\n", cpu_percent, max_cpu);
  if (max_wakes < 1e9)
    std::printf("  %.2f wakes a second (limit %g)", wakes, max_wakes);
  else
    std::printf("  %.2f wakes a second", wakes);
  std::printf(", and put off the processor %.2f times a second\n", preempted);
  std::printf("  terminal output %.1f bytes a second (limit %g)\n", per_second, max_bytes);
  std::printf("cpu_percent=%.3f wakes_per_second=%.2f bytes_per_second=%.1f exit=%s\n", cpu_percent, wakes,
              per_second, status ? test::describe(*status).c_str() : "none");
  return cpu_percent <= max_cpu && wakes <= max_wakes && per_second <= max_bytes ? 0 : 1;
}
