// Raw mode by termios, and the signal handlers that give the terminal back before the program goes.
#include "platform/console/raw_mode.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>

#include "platform/tty/raw_mode.h"

namespace console {

namespace {

// The handlers can reach only what lives here. Written before the handlers go in.
int tty_fd = -1;
termios saved_modes{};
termios raw_modes{};

constexpr std::array fatal_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
std::array<struct sigaction, fatal_signals.size()> previous_fatal{};
struct sigaction previous_stop {};

void on_fatal(int sig) {
  tcsetattr(tty_fd, TCSANOW, &saved_modes);
  // SA_RESETHAND put the default action back; the signal is blocked until this handler returns.
  raise(sig);
}

void on_stop(int) {
  tcsetattr(tty_fd, TCSANOW, &saved_modes);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  struct sigaction again {};
  again.sa_handler = on_stop;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  tcsetattr(tty_fd, TCSANOW, &raw_modes);
}

// A signal the program was started ignoring (nohup, a shell's background job) stays ignored.
bool install(int sig, void (*handler)(int), int flags, struct sigaction& previous) {
  if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  sigemptyset(&sa.sa_mask);
  for (int s : fatal_signals) sigaddset(&sa.sa_mask, s);
  sigaddset(&sa.sa_mask, SIGTSTP);
  return sigaction(sig, &sa, nullptr) == 0;
}

}  // namespace

RawMode::RawMode(int fd) {
  if (tty_fd >= 0 || !isatty(fd) || tcgetattr(fd, &saved_modes) != 0) return;
  raw_modes = tty::raw_modes(saved_modes, {.plain_line_input = true});
  tty_fd = fd;
  for (std::size_t i = 0; i < fatal_signals.size(); ++i)
    install(fatal_signals[i], on_fatal, SA_RESETHAND, previous_fatal[i]);
  install(SIGTSTP, on_stop, 0, previous_stop);
  if (tcsetattr(fd, TCSANOW, &raw_modes) != 0) return;
  active_ = true;
}

RawMode::~RawMode() {
  if (tty_fd < 0) return;
  tcsetattr(tty_fd, TCSADRAIN, &saved_modes);
  for (std::size_t i = 0; i < fatal_signals.size(); ++i)
    sigaction(fatal_signals[i], &previous_fatal[i], nullptr);
  sigaction(SIGTSTP, &previous_stop, nullptr);
  tty_fd = -1;
}

}  // namespace console
