// Raw mode by termios, and the session that sets it and gives it back.
#include "platform/tty/session.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/tty/input.h"

namespace tty {

namespace {

// SIGTTOU and SIGTTIN blocked for a scope: a write or a mode change from the background then
// goes through instead of stopping the process.
class JobSignalsHeld {
 public:
  JobSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTTOU);
    sigaddset(&held, SIGTTIN);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~JobSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  JobSignalsHeld(const JobSignalsHeld&) = delete;
  JobSignalsHeld& operator=(const JobSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

termios raw_modes(termios t, RawOptions options) {
  // Input: CR stays CR (Enter) and LF stays LF, no flow control on ^S/^Q, all eight bits.
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  if (options.plain_line_input) t.c_iflag &= ~static_cast<tcflag_t>(INPCK | PARMRK | BRKINT);
  // Local: keys one at a time, no echo, no ^V quoting.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  if (options.signal_keys_always) t.c_lflag |= ISIG;
  if (options.output_as_written) t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

Session::Begun Session::begin(int fd, RawOptions raw, signals::Options signal_options) {
  if (fd_ >= 0 || !isatty(fd) || tcgetattr(fd, &saved_) != 0) return Begun::not_a_terminal;
  if (!signals::install(fd, saved_, signal_options)) return Begun::no_signals;
  raw_ = raw_modes(saved_, raw);
  fd_ = fd;
  taken_ = false;
  restore_.clear();
  return Begun::ok;
}

void Session::end() {
  if (fd_ < 0) return;
  if (taken_) give_back();
  signals::uninstall();  // before the descriptor a fatal signal would write to is closed
  fd_ = -1;
}

int Session::wake_fd() const {
  return active() ? signals::wake_fd() : -1;
}

void Session::set_restore(std::string_view bytes) {
  restore_ = bytes;
  signals::set_restore(bytes);
}

void Session::take() {
  if (fd_ < 0) return;
  tcsetattr(fd_, TCSANOW, &raw_);
  taken_ = true;
}

void Session::give_back() {
  if (fd_ < 0) return;
  const JobSignalsHeld held;
  write_all(fd_, restore_);
  tcsetattr(fd_, TCSADRAIN, &saved_);
  taken_ = false;
}

void Session::suspend() {
  if (fd_ < 0) return;
  signals::take_continue();  // a continue from before the Ctrl-Z does not count
  give_back();
  if (!signals::take_continue()) {
    signals::stop_self();  // until continued
    // The continue that ended the stop is seen to here: left standing, the caller would take
    // it for a stop and continue from outside and take the terminal over again.
    signals::take_continue();
  }
  // Continued to be ended (`kill %1` sends SIGTERM, then SIGCONT): the terminal stays as it was
  // given back, the shell's. Taken from the background, it would stop the program again, unended.
  if (signals::ending_signal() == 0) take();
}

bool Session::wait_for_foreground() {
  if (fd_ < 0) return false;
  signals::take_continue();
  if (in_background(fd_)) raise(SIGTTIN);  // until continued; an orphaned job is not stopped
  if (in_background(fd_)) return false;
  take();
  return true;
}

}  // namespace tty
