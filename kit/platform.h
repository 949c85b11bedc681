// What tarivon needs from the outside world; the terminal and the test script implement it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "kit/keys.h"
#include "kit/screen.h"

namespace kit {

// PC timer ticks, 1193182 / 65536 (about 18.2) a second.
using Ticks = std::uint32_t;
constexpr double ticks_per_second = 1193182.0 / 65536.0;

class Platform {
 public:
  virtual ~Platform() = default;

  // The screen as it stood when the program started (the kit saves and restores it).
  virtual void startup_screen(Screen& screen) { (void)screen; }
  // True when the display can show no colours: the kit then maps every attribute to monochrome.
  virtual bool monochrome() const { return false; }

  // Make the outside show these cells and this cursor.
  virtual void present(const Screen& screen) = 0;
  // Called after each frame of an animation has been presented, so that the user sees it.
  virtual void frame_pause() {}
  // A key, or nothing once ticks() has reached `until` (or when input is gone for good). With `until`
  // reached already it is a poll: it gives a key that has been typed and not yet read, from wherever
  // the outside keeps it, and waits only for the rest of a key whose first bytes are in.
  virtual std::optional<Key> wait_key(Ticks until) = 0;
  // Monotonic tick count: never jumps back at midnight.
  virtual Ticks ticks() = 0;
  virtual std::tm local_time() = 0;
  // The first tick at which local_time() shows a later second than it shows now. A platform that
  // cannot tell gives the next tick.
  virtual Ticks next_second_tick() { return ticks() + 1; }
  // Sound 1193182 / divisor Hz until ticks() reaches `until`, then return.
  virtual void tone(unsigned divisor, Ticks until) = 0;
  virtual void set_numlock(bool on) = 0;
  // The program's messages and its bell, unbuffered.
  virtual void write_stdout(std::string_view text) = 0;
  // Warnings and the details of a failure, for standard error.
  virtual void write_stderr(std::string_view text) = 0;
};

}  // namespace kit
