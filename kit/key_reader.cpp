// The kit's key reading: its own queue, the idle routine, hot keys and timed waits.
#include <algorithm>

#include "kit/kit.h"
#include "kit/window.h"

namespace kit {

namespace {

// A flood of typed-ahead keys (a held key, a paste) is discarded up to this many; the rest
// waits, so a platform that never runs dry cannot hold the program here.
constexpr int max_discarded = 4096;

// Runs the hot key bound to `key`, if any. Gives the key the waiting operation receives, or
// nothing when the key was taken by its routine.
std::optional<Key> through_hot_keys(Kit& kit, Key key) {
  auto it =
      std::find_if(kit.hot_keys.begin(), kit.hot_keys.end(), [key](const HotKey& h) { return h.key == key; });
  if (it == kit.hot_keys.end()) return key;
  // The routine may bind or drop hot keys; keep what it needs alive while it runs.
  const std::function<void()> routine = it->routine;
  const Key substitute = it->substitute;
  const int row = kit.screen.cursor_row, col = kit.screen.cursor_col;
  const CursorShape shape = kit.screen.cursor_shape;
  const bool visible = kit.screen.cursor_visible;
  if (routine) routine();
  kit.screen.cursor_row = row;
  kit.screen.cursor_col = col;
  kit.screen.cursor_shape = shape;
  kit.screen.cursor_visible = visible;
  if (substitute == 0) return std::nullopt;
  return substitute;
}

// A wait without an idle routine has nothing to show until a key comes; it still looks up this
// often (the platform's own waits are bounded as well).
constexpr Ticks idle_sleep_limit = 1092;  // about a minute

void run_idle(Kit& kit) {
  if (!kit.idle) return;
  struct Running {
    Kit& kit;
    ~Running() { kit.in_idle = false; }
  } running{kit};
  kit.in_idle = true;
  kit.idle_clock = Kit::IdleClock::none;
  kit.idle();
}

// When the idle routine, run last at `now`, can next have something else to show.
Ticks next_idle_run(Kit& kit, Ticks now) {
  if (!kit.idle) return now + idle_sleep_limit;
  if (kit.idle_clock == Kit::IdleClock::seconds) {
    // Within the next second and a tick, else the platform's clocks disagree: once a tick then.
    const Ticks ahead = kit.platform.next_second_tick() - now;  // unsigned: right across a wrap
    if (ahead >= 1 && ahead <= 20) return now + ahead;
  }
  return now + 1;
}

// Is a key waiting at the platform, typed and not yet read? Does not wait for one.
std::optional<Key> poll(Kit& kit) {
  return kit.platform.wait_key(kit.platform.ticks());
}

}  // namespace

void push_key(Kit& kit, Key key) {
  kit.queue.push_back(key);
}

void set_idle(Kit& kit, std::function<void()> routine) {
  kit.idle = std::move(routine);
}

int bind_hot_key(Kit& kit, Key key, std::function<void()> routine, Key substitute) {
  for (HotKey& h : kit.hot_keys)
    if (h.key == key) {  // binding a key again replaces its routine
      h.routine = std::move(routine);
      h.substitute = substitute;
      return kit.error = err_none;
    }
  if (!reserve(kit, hot_key_bytes)) return kit.error;
  kit.hot_keys.push_back({key, std::move(routine), substitute});
  return kit.error = err_none;
}

Key read_key(Kit& kit) {
  for (;;) {
    Key key;
    if (!kit.queue.empty()) {
      key = kit.queue.front();
      kit.queue.pop_front();
    } else {
      present(kit);
      std::optional<Key> got = poll(kit);
      while (!got) {
        run_idle(kit);
        present(kit);
        // Sleep until a key or until the idle routine has something new to show, and no longer.
        got = kit.platform.wait_key(next_idle_run(kit, kit.platform.ticks()));
      }
      key = *got;
    }
    if (std::optional<Key> handed = through_hot_keys(kit, key)) return *handed;
  }
}

int wait_key_timed(Kit& kit, Ticks ticks) {
  // Keys typed before the wait must not end it. Keys the program itself queued are meant for it.
  for (int i = 0; i < max_discarded && poll(kit); ++i) {
  }
  const Ticks start = kit.platform.ticks();
  for (;;) {
    if (!kit.queue.empty()) break;
    run_idle(kit);
    present(kit);
    const Ticks now = kit.platform.ticks();
    const Ticks elapsed = now - start;  // unsigned: right across a wrap of the count
    if (elapsed >= ticks) {
      if (std::optional<Key> got = poll(kit)) {
        push_key(kit, *got);
        break;
      }
      return -1;
    }
    const Ticks until = now + std::min<Ticks>(next_idle_run(kit, now) - now, ticks - elapsed);
    if (std::optional<Key> got = kit.platform.wait_key(until)) {
      push_key(kit, *got);  // read below through the queue, so hot keys apply as in any key read
      break;
    }
  }
  // A hot key ends the time limit: its routine runs and the wait goes on for the next key.
  const Key first = kit.queue.front();
  kit.queue.pop_front();
  if (std::optional<Key> handed = through_hot_keys(kit, first)) return key_char(*handed);
  return key_char(read_key(kit));
}

}  // namespace kit
