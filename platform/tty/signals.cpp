// Signal handlers and the state they may touch: plain globals of async-signal-safe types.
#include "platform/tty/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tty::signals {

namespace {

int pipe_read = -1;
int pipe_write = -1;
int restore_fd = -1;
termios restore_modes{};
std::array<char, 512> restore_bytes{};
std::size_t restore_length = 0;
volatile sig_atomic_t ending = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t stop_asked = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t woken = 0;  // a byte may be in the pipe: drain() reads only then

constexpr std::array ending_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Signals whose default ends the process: the terminal is restored first.
constexpr std::array fatal_signals = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGSYS, SIGXCPU,
                                      SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr std::array wake_signals = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int handled_count = ending_signals.size() + fatal_signals.size() + wake_signals.size() + 1;

std::array<int, handled_count> handled_numbers{};
std::array<struct sigaction, handled_count> previous{};
int handled = 0;
Options options{};

void wake() {
  int saved = errno;
  char c = 0;
  woken = 1;
  (void)!write(pipe_write, &c, 1);
  errno = saved;
}

void on_ending(int sig) {
  // A second request while the program walks out: it is stuck or the user insists.
  if (ending != 0 || !options.ask_to_end) end_by(sig);
  ending = sig;
  wake();
}

void on_fatal(int sig) {
  end_by(sig);
}

void on_wake(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGTSTP) stop_asked = 1;
  if (sig == SIGCONT) continued = 1;
  wake();
}

void handle(int sig, void (*handler)(int), bool keep_ignored) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  auto i = static_cast<std::size_t>(handled++);
  handled_numbers[i] = sig;
  sigaction(sig, &sa, &previous[i]);
  // Started to ignore it (nohup, a background job): it stays ignored; the terminal's end is seen as EOF.
  if (keep_ignored && previous[i].sa_handler == SIG_IGN) sigaction(sig, &previous[i], nullptr);
}

bool take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

bool install(int tty_fd, const termios& saved, Options chosen) {
  if (pipe_read >= 0) return false;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  pipe_read = fds[0];
  pipe_write = fds[1];
  restore_fd = tty_fd;
  restore_modes = saved;
  restore_length = 0;
  ending = 0;
  resized = 0;
  stop_asked = 0;
  continued = 0;
  woken = 0;
  handled = 0;
  options = chosen;
  for (int sig : ending_signals) handle(sig, on_ending, true);
  for (int sig : fatal_signals) handle(sig, on_fatal, false);
  // Started without job control, the program has nobody to continue it: Ctrl-Z stays without effect.
  for (int sig : wake_signals) handle(sig, on_wake, sig == SIGTSTP);
  handle(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : on_ending, true);
  return true;
}

void uninstall() {
  for (int i = handled - 1; i >= 0; --i)
    sigaction(handled_numbers[static_cast<std::size_t>(i)], &previous[static_cast<std::size_t>(i)], nullptr);
  handled = 0;
  restore_fd = -1;
  if (pipe_read >= 0) close(pipe_read);
  if (pipe_write >= 0) close(pipe_write);
  pipe_read = pipe_write = -1;
}

void set_restore(std::string_view bytes) {
  restore_length = 0;
  std::size_t n = std::min(bytes.size(), restore_bytes.size());
  std::memcpy(restore_bytes.data(), bytes.data(), n);
  restore_length = n;
}

int wake_fd() {
  return pipe_read;
}

void drain() {
  if (!woken) return;  // nothing written since the last drain: no read that would fail
  woken = 0;
  char buf[64];
  while (pipe_read >= 0 && read(pipe_read, buf, sizeof buf) > 0) {
  }
}

int ending_signal() {
  return ending;
}
bool take_resize() {
  return take(resized);
}
bool take_stop() {
  return take(stop_asked);
}
bool take_continue() {
  return take(continued);
}

void stop_self() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
}

void emergency_restore() {
  const int fd = restore_fd;
  if (fd < 0) return;
  restore_fd = -1;  // once: the restore bytes written again would disturb what follows them
  // From the background (the shell has taken the terminal already) the writes and the modes must
  // still go through rather than stop the process half-way: the job-control signals are held.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTTOU);
  sigaddset(&held, SIGTTIN);
  sigprocmask(SIG_BLOCK, &held, nullptr);
  (void)!write(fd, restore_bytes.data(), restore_length);
  tcsetattr(fd, TCSANOW, &restore_modes);
}

void end_by(int sig) {
  emergency_restore();
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

}  // namespace tty::signals
