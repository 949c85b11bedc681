// A Platform driven by a script of keys, with a virtual tick clock and logs of what the program did.
#pragma once

#include <cstddef>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/keys.h"
#include "kit/platform.h"
#include "kit/screen.h"

namespace test {

// The clock moves only while the program waits: a wait with no key due runs the clock to its
// end at once, so a whole program run takes no real time and comes out the same every time.
class ScriptedPlatform : public kit::Platform {
 public:
  ScriptedPlatform();

  // ---- the script ----------------------------------------------------------------------------
  // A key typed ahead: it is waiting when the program next asks, so a timed wait discards it.
  ScriptedPlatform& key(kit::Key k);
  ScriptedPlatform& keys(std::initializer_list<kit::Key> ks);
  ScriptedPlatform& type(std::string_view text);  // printable characters, one key each
  // The next key arrives `ticks` after the key before it was taken (or after the start).
  ScriptedPlatform& pause(kit::Ticks ticks);
  // The next key arrives when the program next sleeps waiting for a key, not before.
  ScriptedPlatform& at_next_wait();

  std::size_t keys_left() const { return script_.size(); }
  // Set once the script is used up and a wait has been answered with Esc.
  bool script_exhausted = false;

  // ---- what the program starts with ----------------------------------------------------------
  kit::Screen startup;  // the screen the program is started from
  bool mono = false;    // a display without colours
  // The local time at tick 0; with clock_moves it advances with the ticks.
  std::tm time_at_start{};
  bool clock_moves = true;
  void set_time(int year, int month, int day, int hour, int minute, int second);

  // ---- what the program did ------------------------------------------------------------------
  struct Tone {
    unsigned divisor;
    kit::Ticks length;  // in ticks
    bool operator==(const Tone&) const = default;
  };
  std::vector<Tone> tones;
  std::vector<bool> numlock;  // every switch, in order
  std::string output;         // standard output
  std::string errors;         // standard error
  int frames = 0;             // screens presented
  int frame_pauses = 0;       // animation frames
  kit::Screen last_frame;     // the screen as last presented
  kit::Ticks now = 0;         // the virtual clock

  std::vector<unsigned> tone_divisors() const;

  // ---- kit::Platform -------------------------------------------------------------------------
  void startup_screen(kit::Screen& screen) override { screen = startup; }
  bool monochrome() const override { return mono; }
  void present(const kit::Screen& screen) override;
  void frame_pause() override { ++frame_pauses; }
  std::optional<kit::Key> wait_key(kit::Ticks until) override;
  kit::Ticks ticks() override { return now; }
  std::tm local_time() override;
  kit::Ticks next_second_tick() override;
  void tone(unsigned divisor, kit::Ticks until) override;
  void set_numlock(bool on) override { numlock.push_back(on); }
  void write_stdout(std::string_view text) override { output += text; }
  void write_stderr(std::string_view text) override { errors += text; }

 private:
  enum class When { typed_ahead, after_pause, next_wait };
  struct Entry {
    kit::Key key;
    When when;
    kit::Ticks pause;
  };
  std::deque<Entry> script_;
  When pending_when_ = When::typed_ahead;
  kit::Ticks pending_pause_ = 0;
  kit::Ticks last_taken_ = 0;
  long esc_after_end_ = 0;
  void add(kit::Key k);
};

}  // namespace test
