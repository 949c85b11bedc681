// The screens of tarivon: start-up copy, splash, main screen, clock, and the "Current Databases" window.
#include "analyzer/screens.h"
#include "tests/analyzer_fixture.h"

namespace test {
namespace {

using kit::keys::esc;

TEST_F(TarivonTest, SplashShowsBannerAndNotice) {
  p.in_wait(marker);
  run();
  expect_golden(p.at_marker(), "splash");
}

TEST(Banner, NineRowsOf79DoubleLineCharacters) {
  const std::string allowed = "\xC9\xCB\xCD\xBB\xBA\xC8\xBC\xCA\xCC\xB9 ";
  for (const std::string& row : analyzer::banner()) {
    EXPECT_EQ(row.size(), 79u);
    EXPECT_EQ(row.find_first_not_of(allowed), std::string::npos);
  }
}

TEST_F(TarivonTest, MainScreenAtFirstPrompt) {
  p.skip_start().key(marker);
  run();
  expect_golden(p.at_marker(), "main_screen");
}

// 312 configured with a 14-character name that exists, 708 with a 15-character one, 815 with a
// missing file.
TEST_F(TarivonTest, DatabaseWindowListsNamesNoneAndLeavesLongNameBlank) {
  write_file("VELTRAN312.TVF", db312());
  write_file("VELTRANX708.TVF", db708());
  write_config({"VELTRAN312.TVF", "VELTRANX708.TVF", "MISSING.TVF"});
  p.in_wait(' ').in_wait(marker);
  run();
  expect_golden(p.at_marker(), "databases");
  // The window's tones: one on opening, three rising on closing.
  EXPECT_EQ(p.tone_divisors(), (std::vector<unsigned>{500, 500, 400, 300}));
  EXPECT_EQ(state().slots[2].database_name, "");
}

TEST_F(TarivonTest, DatabaseWindowWithoutMemoryForItsRecordIsLeftOut) {
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  analyzer::draw_main_screen(t);
  const kit::Screen before = t.kit.screen;
  t.kit.memory_limit = t.kit.memory_used + analyzer::explode_record_bytes - 1;
  p.key('x');
  analyzer::show_databases(t);  // no fatal exit
  EXPECT_EQ(t.kit.screen.cells, before.cells);
  EXPECT_EQ(kit::active_window(t.kit), 0);
  EXPECT_TRUE(p.tones.empty());
  EXPECT_EQ(p.output, "");
  // Nothing shown, so nothing waited for: the typed key is still there for the prompt.
  EXPECT_EQ(p.keys_left(), 1u);
  EXPECT_EQ(p.now, 0u);
}

TEST_F(TarivonTest, TimedWaitsRunTheirCourseWithoutKeys) {
  p.pause(200).key(marker);
  run();
  // The splash waits 45 ticks; the database window opens with a tone, waits 120 ticks, closes with three.
  EXPECT_EQ(p.tone_at, (std::vector<kit::Ticks>{45, 166, 167, 168}));
  EXPECT_EQ(p.seen.front().key, marker);
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 29, 23), "║ Enter Prefix:       ║");
}

TEST_F(TarivonTest, KeysForTheTimedWaitsNeverReachThePrompt) {
  // '7' typed before the splash is thrown away; '8' ends the splash, '9' the database window.
  p.type("7");
  p.in_wait('8').in_wait('9').key(marker);
  run();
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 46, 3), "   ");
}

TEST_F(TarivonTest, ClockRunsOnTitleBarAndDateStays) {
  p.set_time(1990, 9, 30, 23, 59, 50);
  p.skip_start().key(marker).pause(20 * 18).key(marker);
  run();
  const kit::Screen& first = p.at_marker(0);
  const kit::Screen& later = p.at_marker(1);
  // The longest date ends at the last column.
  EXPECT_EQ(test::row_text(first, 0, 62), "September 30, 1990");
  EXPECT_EQ(test::row_text(first, 0, 52, 8), "23:59:50");
  EXPECT_EQ(test::row_text(later, 0, 52, 8), "00:00:09");
  EXPECT_EQ(test::row_text(later, 0, 62), "September 30, 1990");
}

TEST_F(TarivonTest, ExitBringsBackStartupScreen) {
  p.startup = test::screen_from_text("user@host:~$ tarivon\n", 0x07);
  p.startup.cursor_row = 1;
  p.startup.cursor_col = 0;
  p.skip_start().enter_prefix("566").key(esc);  // three windows open at the exit
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(screen().cells, p.startup.cells);
  EXPECT_EQ(p.last_frame.cells, p.startup.cells);
  EXPECT_EQ(screen().cursor_row, 23);
  EXPECT_EQ(screen().cursor_col, 0);
  EXPECT_TRUE(screen().cursor_visible);
  EXPECT_EQ(p.numlock, (std::vector<bool>{true, false}));
  EXPECT_EQ(p.output, "");
}

TEST_F(TarivonTest, StartupScreenIsClearedInItsOwnColours) {
  p.startup = test::screen_from_text("prompt", 0x1E);
  p.startup.cursor_row = 0;
  p.startup.cursor_col = 2;
  std::remove("TARIVON.CFG");  // so that the run stops on the cleared screen
  EXPECT_EQ(run(), 1);
  for (const kit::Cell& c : screen().cells) ASSERT_EQ(c, (kit::Cell{' ', 0x1E}));
}

TEST_F(TarivonTest, WithoutMemoryForTheCopyTheExitRestoresNothing) {
  p.startup = test::screen_from_text("shell", 0x07);
  p.skip_start().key(esc);
  // Room for every window, not for the copy of the screen.
  EXPECT_EQ(run({"tarivon"}, [](analyzer::Tarivon& t) { t.kit.memory_limit = kit::saved_screen_bytes - 1; }),
            0);
  EXPECT_EQ(test::row_text(screen(), 0, 1, 7), "TARIVON");
  EXPECT_EQ(p.numlock, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace test
