// The terminal in raw mode for single keys without echo, given back on every way out.
#pragma once

namespace console {

// While it lives the terminal on `fd` takes single keys without echo. Its modes come back when
// it ends, and before the program dies of SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE or a fault
// (the signal is then raised again, so the program ends with its status) and while Ctrl-Z has it
// stopped. One per program.
class RawMode {
 public:
  explicit RawMode(int fd);  // does nothing when fd is no terminal
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool active() const { return active_; }

  // Readable once a signal has come (-1 when not active): service() is then due.
  int wake_fd() const;
  // What the signals since the last call ask for: Ctrl-Z stops the program with the modes given
  // back and sets them again once it is continued; a continue from outside sets them again too.
  void service();

 private:
  bool active_ = false;
};

}  // namespace console
