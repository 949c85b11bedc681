// The scripted platform: keys from a script, a virtual clock, and logs.
#include "tests/support/scripted_platform.h"

#include <stdexcept>

namespace test {

namespace {

// A program that goes on waiting after this many Esc keys past the end of its script never ends;
// the test fails instead of hanging.
constexpr long max_esc_after_end = 100000;

}  // namespace

ScriptedPlatform::ScriptedPlatform() {
  set_time(1990, 3, 5, 13, 5, 9);
}

void ScriptedPlatform::set_time(int year, int month, int day, int hour, int minute, int second) {
  // Clears the fields not set below; tm counts years from 1900 and months from 0, so March 1990 is
  // stored as 90 and 2.
  time_at_start = {};
  time_at_start.tm_year = year - 1900;
  time_at_start.tm_mon = month - 1;
  time_at_start.tm_mday = day;
  time_at_start.tm_hour = hour;
  time_at_start.tm_min = minute;
  time_at_start.tm_sec = second;
}

void ScriptedPlatform::add(kit::Key k) {
  script_.push_back({k, pending_when_, pending_pause_});
  // A pending pause or wait applies to one key only, so in keys() and type() just the first key is
  // held back.
  pending_when_ = When::typed_ahead;
  pending_pause_ = 0;
}

ScriptedPlatform& ScriptedPlatform::key(kit::Key k) {
  add(k);
  return *this;
}

ScriptedPlatform& ScriptedPlatform::keys(std::initializer_list<kit::Key> ks) {
  for (kit::Key k : ks) add(k);
  return *this;
}

ScriptedPlatform& ScriptedPlatform::type(std::string_view text) {
  for (char c : text) add(kit::char_key(static_cast<unsigned char>(c)));
  return *this;
}

ScriptedPlatform& ScriptedPlatform::pause(kit::Ticks ticks) {
  pending_when_ = When::after_pause;
  // Pauses in a row add up: pause(5) then pause(3) delays the next key by 8 ticks.
  pending_pause_ += ticks;
  return *this;
}

ScriptedPlatform& ScriptedPlatform::at_next_wait() {
  pending_when_ = When::next_wait;
  return *this;
}

std::vector<unsigned> ScriptedPlatform::tone_divisors() const {
  std::vector<unsigned> out;
  for (const Tone& t : tones) out.push_back(t.divisor);
  return out;
}

void ScriptedPlatform::present(const kit::Screen& screen) {
  ++frames;
  last_frame = screen;
}

std::optional<kit::Key> ScriptedPlatform::wait_key(kit::Ticks until) {
  const bool sleeps = until > now;  // a wait that ends now only asks whether a key is there
  if (script_.empty()) {
    if (!sleeps) return std::nullopt;
    script_exhausted = true;
    if (++esc_after_end_ > max_esc_after_end)
      throw std::runtime_error("the program kept waiting for keys after its script ended");
    return kit::keys::esc;
  }
  const Entry& next = script_.front();
  bool due = false;
  switch (next.when) {
    case When::typed_ahead:
      due = true;
      break;
    case When::next_wait:
      // A mere poll leaves this key in the script; only a wait with an end in the future takes it.
      due = sleeps;
      break;
    case When::after_pause: {
      // Counted from when the last key was taken, not from now. With that at tick 100 and a pause
      // of 20, a wait until 110 times out and a later one until 130 gets the key at 120.
      const kit::Ticks at = last_taken_ + next.pause;
      if (at <= until) {
        // If the moment has already passed, the key is due at once and the clock must not run
        // backwards.
        if (at > now) now = at;
        due = true;
      }
      break;
    }
  }
  if (!due) {
    if (sleeps) now = until;
    return std::nullopt;
  }
  // Copied before the pop, which destroys the entry that `next` refers to.
  const kit::Key k = next.key;
  script_.pop_front();
  last_taken_ = now;
  return k;
}

std::tm ScriptedPlatform::local_time() {
  std::tm t = time_at_start;
  if (clock_moves) {
    // Whole seconds elapsed on the virtual clock, normalised through the calendar.
    const long long seconds = static_cast<long long>(now) * 65536 / 1193182;
    // timegm and gmtime_r both work in UTC, so the host's time zone and daylight saving cannot
    // shift the result.
    std::time_t base = timegm(&t);
    base += static_cast<std::time_t>(seconds);
    gmtime_r(&base, &t);
  }
  return t;
}

kit::Ticks ScriptedPlatform::next_second_tick() {
  if (!clock_moves) return now + 1;
  const long long next_second = static_cast<long long>(now) * 65536 / 1193182 + 1;
  // Rounds up to the first tick within the next second: from tick 0 that is 19, since tick 18 is
  // still in second 0 by local_time's division.
  return static_cast<kit::Ticks>((next_second * 1193182 + 65535) / 65536);
}

void ScriptedPlatform::tone(unsigned divisor, kit::Ticks until) {
  // The length is logged before the clock moves to the tone's end; an end already past gives 0.
  tones.push_back({divisor, until > now ? until - now : 0});
  if (until > now) now = until;
}

}  // namespace test
