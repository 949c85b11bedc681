// Scratch files with names, taken away again when a catchable signal ends the program, and the
// short steps during which those signals wait.
#pragma once

#include <signal.h>

#include <string>

namespace common {

// While it lives, the file `name` is removed should SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGXFSZ end
// the program; the signal then goes on to whatever handles it otherwise (the terminal put back, the
// program ended by it). A few at a time; one more is simply not removed.
class ScratchName {
 public:
  ScratchName() = default;
  explicit ScratchName(const std::string& name);
  ~ScratchName() { forget(); }
  ScratchName(ScratchName&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  ScratchName& operator=(ScratchName&& other) noexcept;
  ScratchName(const ScratchName&) = delete;
  ScratchName& operator=(const ScratchName&) = delete;

  void forget();  // the file was renamed or removed: nothing to take away any more

 private:
  int slot_ = -1;
};

// Holds those signals while it lives: one that comes meanwhile ends the program only afterwards.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace common
