// Spawning under forkpty, reading with poll, reaping through a pidfd so every wait is bounded.
#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

// Runs a program on a new pseudo-terminal and collects what it writes in output_. Reading goes
// through pump, which the waiting and draining calls repeat until a deadline on the steady clock.
// send and wait_exit pump too, since a child blocked on a full terminal could neither take input
// nor end. The end of output (eof_) and the end of the process (status_) are tracked apart, as
// either can come first.
extern char** environ;

namespace test {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait for ever".
milliseconds left_until(Clock::time_point deadline) {
  auto d = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
  return std::max(d, milliseconds(0));
}

std::string name_of(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// "TERM=xterm" replaces each TERM entry, while a bare "LINES" only removes that variable. Changes
// apply in order, so the last one for a name wins.
std::vector<std::string> build_env(const PtyOptions& o) {
  std::vector<std::string> env;
  if (o.inherit_env)
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : o.env) {
    std::string name = name_of(change);
    std::erase_if(env, [&](const std::string& e) { return name_of(e) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

std::optional<ExitStatus> decode(int status) {
  if (WIFEXITED(status)) return ExitStatus{true, WEXITSTATUS(status), 0};
  if (WIFSIGNALED(status)) return ExitStatus{false, 0, WTERMSIG(status)};
  return std::nullopt;
}

}  // namespace

std::string describe(const ExitStatus& s) {
  return s.exited ? "exit " + std::to_string(s.code) : "signal " + std::to_string(s.signal);
}

PtySession::PtySession(const PtyOptions& o) {
  if (o.argv.empty()) throw std::runtime_error("PtySession: empty argv");
  // Everything the child needs is built before fork: only async-signal-safe calls after it.
  std::vector<std::string> env = build_env(o);
  // These pointers look into env and args, so neither may change before the exec.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = o.argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(o.rows);
  ws.ws_col = static_cast<unsigned short>(o.cols);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // The test runner may ignore or block signals; the program under test starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal would stay ignored across exec. The calls for SIGKILL and SIGSTOP just
    // fail.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) {
      const char msg[] = "PtySession: chdir failed\r\n";
      (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
      // _exit, unlike exit, neither runs the parent's exit handlers nor flushes stdio buffers
      // copied by the fork.
      _exit(127);
    }
    // The search for the program uses the PATH of this process, not the one in envp.
    execvpe(argp[0], argp.data(), envp.data());
    const char msg[] = "PtySession: exec failed\r\n";
    (void)!write(STDERR_FILENO, msg, sizeof msg - 1);
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Another child inheriting the master would keep it open, and closing it here would then hang
  // nothing up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));  // -1 on old kernels: polled instead
}

PtySession::~PtySession() {
  // Closing the master hangs up the terminal, which ends most programs; SIGKILL follows only after
  // 500 ms.
  close_master();
  if (!status_ && pid_ > 0) {
    if (!wait_exit(milliseconds(500))) {
      ::kill(pid_, SIGKILL);
      wait_exit(milliseconds(2000));
    }
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

// Handles partial writes. Once the master is closed, the remaining bytes are dropped silently.
void PtySession::send(std::string_view bytes) {
  auto deadline = Clock::now() + milliseconds(2000);
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // The input queue is full: read the program's output so it can go on consuming.
      if (Clock::now() > deadline) throw std::runtime_error("PtySession: input not consumed");
      pump(milliseconds(10));
    } else {
      throw std::runtime_error(std::string("PtySession: write: ") + std::strerror(errno));
    }
  }
}

// True means "worth calling again", even if no byte came; false means a timeout, an interrupted
// poll or the end, and eof_ tells the end apart. The chunk given to on_output is valid only during
// that call.
bool PtySession::pump(milliseconds timeout) {
  if (master_ < 0 || eof_) return false;
  pollfd p{master_, POLLIN, 0};
  int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  if (r <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n > 0) {
    std::string_view chunk(buf, static_cast<std::size_t>(n));
    output_.append(chunk);
    if (on_output) on_output(chunk);
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  eof_ = true;  // EIO: no process holds the slave open any more
  return false;
}

// The condition is tested before any waiting, so a zero timeout still checks once.
bool PtySession::wait_until(const std::function<bool()>& done, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!done()) {
    milliseconds left = left_until(deadline);
    if (left.count() == 0) return false;
    if (!pump(left) && eof_) return done();
  }
  return true;
}

// Searches all output since the start, so text from an earlier screen matches at once.
bool PtySession::wait_for_text(std::string_view needle, milliseconds timeout) {
  return wait_until([&] { return output_.find(needle) != std::string::npos; }, timeout);
}

// Uses the whole period even when output arrives, stopping early only at the end of output;
// returns the number of new bytes.
std::size_t PtySession::drain_for(milliseconds period) {
  std::size_t before = output_.size();
  auto deadline = Clock::now() + period;
  for (milliseconds left = period; left.count() > 0 && !eof_; left = left_until(deadline)) pump(left);
  return output_.size() - before;
}

void PtySession::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtySession::kill(int sig) {
  // After reaping, the pid may belong to another process.
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

void PtySession::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Once the child is reaped, later calls return the same status; nullopt means it was still running
// at the timeout.
std::optional<ExitStatus> PtySession::wait_exit(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!status_) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = decode(st);
      break;
    }
    milliseconds left = left_until(deadline);
    if (left.count() == 0) break;
    // Sleep until the child ends or writes; without a pidfd, look again every 10 ms.
    pollfd fds[2];
    nfds_t n = 0;
    if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
    // After the end of output the master would report a hangup at once and turn this wait into a
    // busy loop.
    if (master_ >= 0 && !eof_) fds[n++] = {master_, POLLIN, 0};
    milliseconds slice = pidfd_ >= 0 ? left : std::min(left, milliseconds(10));
    ::poll(fds, n, static_cast<int>(slice.count()));
    while (pump(milliseconds(0))) {
    }
  }
  // What the child wrote just before it ended may still be on its way through the pty: read on
  // until the slave side is gone (EIO) or nothing more comes.
  if (status_)
    while (!eof_ && pump(milliseconds(200))) {
    }
  return status_;
}

}  // namespace test
