// kit::Platform on a Linux terminal: ncursesw screen, raw keys, tones, NumLock, and every way out.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "kit/platform.h"

namespace terminal {

// The program cannot have a terminal: none to open, or a terminal type the system does not know.
struct TerminalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Taking the terminal over: the controlling terminal (so standard output may be redirected), its
// alternate screen, keys one by one, signals caught. At most one exists at a time.
//
// Once SIGINT, SIGTERM, SIGHUP or SIGQUIT arrives or the terminal goes away, every wait_key that would
// wait returns Esc at once (a poll with `until` already reached returns nothing, so draining type-ahead
// ends), tones and frame pauses no longer wait, and nothing more is drawn: the program walks out through
// its own exit. A second such signal, or a walk-out that takes over 3 seconds, restores the terminal
// and ends the process by the signal.
class TerminalPlatform final : public kit::Platform {
 public:
  TerminalPlatform();            // throws TerminalError
  ~TerminalPlatform() override;  // gives the terminal back, then writes the held messages
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  bool monochrome() const override;  // also with NO_COLOR set to a non-empty value
  void present(const kit::Screen& screen) override;
  void frame_pause() override;  // about 15 ms
  std::optional<kit::Key> wait_key(kit::Ticks until) override;
  kit::Ticks ticks() override;
  std::tm local_time() override;
  kit::Ticks next_second_tick() override;
  void tone(unsigned divisor, kit::Ticks until) override;  // silent with TARIVON_SOUND=off
  void set_numlock(bool on) override;                      // the Linux console only
  // With standard output on this terminal, text is held and written once the terminal is given back,
  // while a bell (0x07) sounds at once. Redirected, everything is written at once, bells as bytes.
  // Either way a line end follows at the end when the last text lacks one.
  void write_stdout(std::string_view text) override;
  // Held in the same way while standard error is this terminal, and written after standard output.
  void write_stderr(std::string_view text) override;

  int ending_signal() const;  // the signal that asked the program to end, or 0
  // Sees every chunk of raw input as it is read: for a key diagnostic.
  void set_input_observer(std::function<void(std::string_view)> observer);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

// What main() returns after the platform is gone: `code`, or when a signal ended the run, that signal
// raised again with its default action so the parent sees it (128 + signal should it not end us).
//
//   int main(int argc, char** argv) {
//     int code = 0, sig = 0;
//     try {
//       terminal::TerminalPlatform platform;
//       code = run_tarivon(platform, argc, argv);
//       sig = platform.ending_signal();
//     } catch (const terminal::TerminalError& e) {
//       std::fprintf(stderr, "tarivon: %s\n", e.what());
//       return 1;
//     }
//     return terminal::exit_status(code, sig);  // the platform is gone: the terminal is back
//   }
int exit_status(int code, int signal);

}  // namespace terminal
