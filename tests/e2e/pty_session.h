// A program run under a pseudo-terminal: bytes in, bytes out, bounded waits, its exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

using std::chrono::milliseconds;

struct PtyOptions {
  std::vector<std::string> argv;  // argv[0] is looked up in PATH when it has no slash
  // Changes to the inherited environment: "NAME=VALUE" sets, a bare "NAME" removes.
  std::vector<std::string> env;
  bool inherit_env = true;  // false: the child sees only what `env` sets
  std::string cwd;          // empty: the caller's
  int rows = 25;
  int cols = 80;
};

// How the child ended.
struct ExitStatus {
  bool exited = false;  // by exit(); `code` is valid
  int code = 0;
  int signal = 0;  // the signal that killed it, when !exited
  bool operator==(const ExitStatus&) const = default;
};
std::string describe(const ExitStatus& status);  // "exit 1", "signal 15"

class PtySession {
 public:
  // Spawns the program; throws std::runtime_error when the pty cannot be made. A program that
  // cannot be executed exits with code 127 after writing why to the terminal.
  explicit PtySession(const PtyOptions& options);
  ~PtySession();  // closes the master, then kills and reaps a child still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  int master_fd() const { return master_; }

  // Writes all the bytes to the terminal's input (as if typed).
  void send(std::string_view bytes);
  // Everything the program has written so far.
  const std::string& output() const { return output_; }
  // Called with each chunk as it is read (a vterm screen feeds on it).
  std::function<void(std::string_view)> on_output;

  // Reads what arrives until `done` holds (checked after each chunk, and once at the start) or
  // the timeout passes. True when `done` held.
  bool wait_until(const std::function<bool()>& done, milliseconds timeout);
  bool wait_for_text(std::string_view needle, milliseconds timeout);  // in output()
  // Reads for the whole of `period` (for checking that nothing more comes); the bytes read.
  std::size_t drain_for(milliseconds period);
  bool eof() const { return eof_; }  // the slave side is closed by every process

  void resize(int rows, int cols);  // the kernel sends the foreground group SIGWINCH
  void kill(int sig);
  void close_master();
  // Reads output while waiting, so the child never blocks on a full pty. Nothing once the timeout passed.
  std::optional<ExitStatus> wait_exit(milliseconds timeout);

 private:
  bool pump(milliseconds timeout);  // one poll and read; false on timeout or eof

  pid_t pid_ = -1;
  int master_ = -1;
  int pidfd_ = -1;
  bool eof_ = false;
  std::optional<ExitStatus> status_;
  std::string output_;
};

}  // namespace test
