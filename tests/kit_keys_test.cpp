// Key reading: the kit queue, the idle routine, hot keys, timed waits, and the script that feeds them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/support/key_names.h"
#include "tests/support/scripted_platform.h"

namespace {

namespace keys = kit::keys;

struct KitKeys : ::testing::Test {
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
  int idle_calls = 0;
  void SetUp() override {
    kit::init_screen(kit);
    kit::set_idle(kit, [this] { ++idle_calls; });
  }
  test::NamedKey read() { return kit::read_key(kit); }  // a wrong key fails by its name
};

TEST(KeyNames, FailuresNameTheKeys) {
  const std::pair<test::NamedKey, std::string> cases[] = {
      {keys::f2, "F2"},
      {keys::f11, "F11"},
      {keys::f12, "F12"},
      {keys::esc, "Esc"},
      {keys::enter, "Enter"},
      {keys::ctrl_enter, "Ctrl-Enter"},
      {keys::shift_tab, "Shift-Tab"},
      {keys::pgdn, "PgDn"},
      {'a', "'a'"},
      {' ', "' '"},
      {0x0082, "char 0x82"},
      {0x1E01, "0x1E01"},
      {0x0000, "0x0000"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(testing::PrintToString(key), name);
  EXPECT_EQ(testing::PrintToString(test::NamedKeys{keys::f2, '5', keys::esc}), "{ F2, '5', Esc }");
  EXPECT_EQ(test::NamedKey(keys::f2), keys::f2);
  EXPECT_NE(test::NamedKey(keys::f2), keys::f3);
}

TEST_F(KitKeys, ReadsQueuedKeysBeforeTheKeyboard) {
  platform.key('k');
  kit::push_key(kit, 'a');
  kit::push_key(kit, 'b');
  EXPECT_EQ(read(), 'a');
  EXPECT_EQ(read(), 'b');
  EXPECT_EQ(read(), 'k');
  EXPECT_EQ(idle_calls, 0);  // a key was always there
}

TEST_F(KitKeys, RunsTheIdleRoutineOncePerTickWhileWaiting) {
  platform.pause(5).key('x');
  kit::print_at(kit, 0, 0, 0x30, "drawn");
  EXPECT_EQ(read(), 'x');
  EXPECT_EQ(platform.now, 5u);
  EXPECT_EQ(idle_calls, 5);
  EXPECT_EQ(platform.last_frame.at(0, 0).ch, 'd');  // shown before the wait
}

// An idle routine runs as often as what it reads of the clock can change: one showing the time of
// day on the tick each second begins (none skipped), one reading the tick count or nothing of the
// clock once a tick; in a key read and in a timed wait alike.
TEST(KitIdle, RunsAsOftenAsWhatItReadsOfTheClockCanChange) {
  struct Case {
    const char* name;
    std::function<std::string(kit::Kit&)> read;
    std::vector<std::string> shown;  // what it shows at the start of each second; empty: once a tick
  };
  const std::string day = "03/05/1990";
  const Case cases[] = {
      {"time of day",
       [](kit::Kit& k) { return kit::time_string(k, 1); },
       {"13:05:09", "13:05:10", "13:05:11", "13:05:12", "13:05:13"}},
      {"date", [](kit::Kit& k) { return kit::date_string(k, 1); }, {day, day, day, day, day}},
      {"tick count", [](kit::Kit& k) { return std::to_string(kit::tick_count(k)); }, {}},
      {"no clock", [](kit::Kit&) { return std::string("-"); }, {}},
  };
  for (const Case& c : cases) {
    for (const bool timed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (timed ? ", timed wait" : ", key read"));
      test::ScriptedPlatform platform;
      kit::Kit kit{platform};
      kit::init_screen(kit);
      std::vector<kit::Ticks> runs;
      std::vector<std::string> shown;
      kit::set_idle(kit, [&] {
        runs.push_back(platform.now);
        shown.push_back(c.read(kit));
      });
      platform.pause(91).key('x');  // five seconds
      EXPECT_EQ(timed ? kit::wait_key_timed(kit, 200) : kit::read_key(kit), 'x');
      if (c.shown.empty()) {
        EXPECT_EQ(runs.size(), 91u);
      } else {
        // The seconds begin at ticks 0, 19, 37, 55 and 73 (a tick is 1/18.2 s).
        EXPECT_EQ(runs, (std::vector<kit::Ticks>{0, 19, 37, 55, 73}));
        EXPECT_EQ(shown, c.shown);
      }
    }
  }
}

TEST_F(KitKeys, HotKeyRunsItsRoutineWithTheCursorKeptAndIsDiscarded) {
  int runs = 0;
  kit::bind_hot_key(
      kit, keys::f2,
      [&] {
        ++runs;
        kit::place_cursor(kit, 20, 70);
        kit::set_cursor_shape(kit, kit::CursorShape::insert);
        kit::hide_cursor(kit);
      },
      0);
  kit::place_cursor(kit, 3, 46);
  platform.keys({keys::f2, '5'});
  EXPECT_EQ(read(), '5');
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(kit.screen.cursor_row, 3);
  EXPECT_EQ(kit.screen.cursor_col, 46);
  EXPECT_EQ(kit.screen.cursor_shape, kit::CursorShape::normal);
  EXPECT_TRUE(kit.screen.cursor_visible);
}

TEST_F(KitKeys, HotKeyRoutineCanEndTheReadByPushingAKey) {
  kit::bind_hot_key(
      kit, keys::f2, [&] { kit::push_key(kit, keys::esc); }, 0);
  platform.key(keys::f2);
  EXPECT_EQ(read(), keys::esc);
  EXPECT_FALSE(platform.script_exhausted);
}

TEST_F(KitKeys, HotKeyWithASubstituteHandsTheSubstituteOn) {
  kit::bind_hot_key(
      kit, keys::f10, [] {}, keys::esc);
  platform.key(keys::f10);
  EXPECT_EQ(read(), keys::esc);
}

TEST_F(KitKeys, HotKeyBindingChargesMemoryAndFailsWithoutIt) {
  kit.memory_limit = kit::hot_key_bytes - 1;
  int runs = 0;
  EXPECT_EQ(kit::bind_hot_key(
                kit, keys::f2, [&] { ++runs; }, 0),
            kit::err_memory);
  platform.key(keys::f2);
  EXPECT_EQ(read(), keys::f2);  // not bound: the key goes through
  EXPECT_EQ(runs, 0);
}

TEST_F(KitKeys, TimedWaitDiscardsTypedAheadKeysAndTimesOut) {
  platform.type("ab").pause(100).key('z');
  EXPECT_EQ(kit::wait_key_timed(kit, 45), -1);
  EXPECT_EQ(platform.now, 45u);
  EXPECT_EQ(platform.keys_left(), 1u);
  EXPECT_GE(idle_calls, 45);
  EXPECT_LE(idle_calls, 46);
}

TEST_F(KitKeys, TimedWaitEndsOnAnyKeyWithItsCharacterCode) {
  struct Case {
    kit::Key key;
    int result;
  };
  for (const Case c : {Case{'q', 'q'}, Case{keys::enter, 0x0D}, Case{keys::f5, 0}, Case{keys::esc, 0x1B}}) {
    const kit::Ticks start = platform.now;
    platform.pause(10).key(c.key);
    EXPECT_EQ(kit::wait_key_timed(kit, 120), c.result);
    EXPECT_EQ(platform.now, start + 10);
  }
  platform.at_next_wait().key('z');  // typed while it waits, not before
  EXPECT_EQ(kit::wait_key_timed(kit, 120), 'z');
}

TEST_F(KitKeys, TimedWaitTakesAKeyThatComesOnItsLastTick) {
  platform.pause(45).key('x');
  EXPECT_EQ(kit::wait_key_timed(kit, 45), 'x');
}

TEST_F(KitKeys, HotKeyInATimedWaitEndsTheTimeLimit) {
  int runs = 0;
  kit::bind_hot_key(
      kit, keys::f2, [&] { ++runs; }, 0);
  platform.pause(3).key(keys::f2).pause(500).key('x');
  EXPECT_EQ(kit::wait_key_timed(kit, 10), 'x');
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(platform.now, 503u);
}

TEST_F(KitKeys, TimedWaitOfZeroTicksChecksOnce) {
  EXPECT_EQ(kit::wait_key_timed(kit, 0), -1);
  EXPECT_EQ(idle_calls, 1);
  EXPECT_EQ(platform.now, 0u);
}

TEST_F(KitKeys, ExhaustedScriptAnswersEveryWaitWithEsc) {
  platform.key('a');
  EXPECT_EQ(read(), 'a');
  EXPECT_FALSE(platform.script_exhausted);
  EXPECT_EQ(read(), keys::esc);
  EXPECT_EQ(kit::wait_key_timed(kit, 100), 0x1B);
  EXPECT_TRUE(platform.script_exhausted);
}

}  // namespace
