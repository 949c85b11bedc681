// Lookups: one, two and three result windows, reuse of the centre window, the notice, bands without rates.
#include "analyzer/results.h"
#include "tests/analyzer_fixture.h"

namespace test {
namespace {

using kit::keys::esc;

// The rows of a result window's interior, as text.
std::vector<std::string> interior(const kit::Screen& s, int left) {
  std::vector<std::string> rows;
  for (int row = 8; row <= 19; ++row) rows.push_back(test::row_text(s, row, left + 1, 26));
  return rows;
}

TEST_F(TarivonTest, OneFindOpensCentreWindowWithCostTable) {
  p.skip_start().enter_prefix("344").key(marker);
  run();
  expect_golden(p.at_marker(), "one_window");
  const std::vector<std::string> rows = interior(p.at_marker(), 27);
  // Band B: 30/12, 24/10 and 18/6 cents.
  EXPECT_EQ(rows[1], "  Prefix: 344   Band: B   ");
  EXPECT_EQ(rows[3], "    City: KESTREL PARK    ");
  EXPECT_EQ(rows[5], " MIN.  $$$     $$     $   ");
  EXPECT_EQ(rows[6], " 1: $0.30   $0.24   $0.18 ");
  EXPECT_EQ(rows[7], "15: $1.98   $1.64   $1.02 ");
  EXPECT_EQ(rows[10], "60: $7.38   $6.14   $3.72 ");
}

TEST_F(TarivonTest, TwoFindsGoLeftAndRight) {
  p.skip_start().enter_prefix("455").key(marker);
  run();
  const kit::Screen& s = p.at_marker();
  expect_golden(s, "two_windows");
  EXPECT_EQ(test::row_text(s, 7, 9, 12), "┤ A.C. 708 ├");
  EXPECT_EQ(test::row_text(s, 7, 58, 12), "┤ A.C. 815 ├");
}

// Scripts `lookups` lookups of one prefix and keeps only the screens and the right-hand window seen at
// a marker after each of the first two and the last, so that a long session stays small.
struct LongSessionPlatform : test::ScriptedPlatform {
  analyzer::Tarivon* program = nullptr;
  std::vector<kit::Screen> at_markers;
  std::vector<kit::Handle> right_at_markers;
  LongSessionPlatform(std::string_view prefix, int lookups) {
    at_next_wait().key(' ').at_next_wait().key(' ');
    for (int i = 0; i < lookups; ++i) {
      type(prefix).key(kit::keys::enter);
      if (i < 2 || i == lookups - 1) key(marker);
    }
    key(esc);
  }
  std::optional<kit::Key> wait_key(kit::Ticks until) override {
    std::optional<kit::Key> k = ScriptedPlatform::wait_key(until);
    if (k == marker) {
      at_markers.push_back(last_frame);
      right_at_markers.push_back(kit::window_at(program->kit, 7, 55));
    }
    return k;
  }
  int run() {
    analyzer::Tarivon t(*this);
    program = &t;
    const std::vector<std::string_view> args = {"tarivon"};
    return analyzer::run_tarivon(t, args);
  }
};

TEST_F(TarivonTest, LongSessionOfLookupsEndsNormally) {
  // Every lookup of 455 explodes two result windows, each with its frames: the opens of one lookup,
  // measured from the handles the kit gives, and enough lookups to use every handle once and then
  // 20,000 more. (100,000 lookups take 4 s here, two minutes under the sanitizers.)
  LongSessionPlatform measure("455", 2);
  ASSERT_EQ(measure.run(), 0);
  const int opens_per_lookup = measure.right_at_markers[1] - measure.right_at_markers[0];
  ASSERT_GE(opens_per_lookup, 2);
  const int lookups = (65535 + 20000) / opens_per_lookup;

  LongSessionPlatform session("455", lookups);
  EXPECT_EQ(session.run(), 0);
  EXPECT_EQ(session.output, "");
  EXPECT_EQ(session.keys_left(), 0u);
  EXPECT_FALSE(session.script_exhausted);
  // The last lookup showed what the first did, the clock on the title bar aside.
  ASSERT_EQ(session.at_markers.size(), 3u);
  const auto below_title = [](const kit::Screen& s) {
    return std::vector<kit::Cell>(s.cells.begin() + kit::Screen::cols, s.cells.end());
  };
  EXPECT_TRUE(below_title(session.at_markers[2]) == below_title(session.at_markers[0]));
  EXPECT_EQ(test::row_text(session.at_markers[2], 7, 58, 12), "┤ A.C. 815 ├");
}

TEST_F(TarivonTest, ThreeFindsPut708Left312Right815CentreOnTop) {
  p.skip_start().enter_prefix("566").key(marker);
  run();
  const kit::Screen& s = p.at_marker();
  expect_golden(s, "three_windows");
  EXPECT_EQ(test::row_text(s, 7, 35, 12), "┤ A.C. 815 ├");
  // Each slot keeps the band of its own record.
  EXPECT_EQ(state().slots[0].band_text, 'C');
  EXPECT_EQ(state().slots[1].band_text, 'B');
  EXPECT_EQ(state().slots[2].band_text, '*');
}

TEST_F(TarivonTest, SecondFindSlidesRightBeforeItsCostTable) {
  p.skip_start().enter_prefix("455").key(marker);
  run();
  // The animation frames after the first window: the slide left, the frames of the second window,
  // then its slide right. While it slides its cost rows are still empty.
  bool saw_sliding_without_table = false;
  for (const kit::Screen& frame : p.animation)
    if (test::row_text(frame, 7, 58, 12) == "┤ A.C. 815 ├" && test::row_text(frame, 9, 53, 7) == "Prefix:" &&
        test::row_text(frame, 14, 51, 5) == "     ")
      saw_sliding_without_table = true;
  EXPECT_TRUE(saw_sliding_without_table);
}

TEST_F(TarivonTest, NoticeWhenNoDatabaseHoldsThePrefix) {
  p.skip_start().enter_prefix("677").in_wait(marker).key(marker);
  run();
  expect_golden(p.at_marker(0), "notice");
  // Opening: one tone; closing: one tone; the notice leaves no trace.
  EXPECT_EQ(p.tone_divisors(), (std::vector<unsigned>{500, 500, 400, 300, 500, 500}));
  expect_golden(p.at_marker(1), "main_screen");
}

TEST_F(TarivonTest, NoticeWaits91TicksAndTypeAheadDoesNotEndIt) {
  // 'x' is typed before the notice opens; the marker comes 90 ticks into its wait.
  p.skip_start().enter_prefix("677").key('x').pause(90).key(marker);
  run();
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 59, 17), "Prefix not found!");
  EXPECT_EQ(p.tone_divisors().size(), 6u);
}

TEST_F(TarivonTest, NoticeClosesAfter91TicksWithoutKey) {
  p.skip_start().enter_prefix("677").pause(200).key(marker);
  run();
  const kit::Ticks enter = p.taken_at(kit::keys::enter);
  ASSERT_EQ(p.tone_at.size(), 6u);
  EXPECT_EQ(p.tone_at[4], enter);                             // the opening tone, 1 tick
  EXPECT_EQ(p.tone_at[5], enter + 1 + 91);                    // the closing tone once the wait ran out
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 59, 3), "░░░");  // gone
}

TEST_F(TarivonTest, NoticeWithoutMemoryIsLeftOutAndOnlyAResultWindowEndsTheRun) {
  // From the first prompt on, the record of an exploding window no longer fits.
  p.on_key = [this](kit::Key k) {
    if (k == marker) state().kit.memory_limit = state().kit.memory_used + analyzer::explode_record_bytes - 1;
  };
  p.skip_start().key(marker).enter_prefix("677").key(marker).enter_prefix("344").key(esc);
  const int code = run();
  // Not found: no notice, no tone, no wait; the prompt is back as it was.
  EXPECT_EQ(p.at_marker(1).cells, p.at_marker(0).cells);
  EXPECT_EQ(p.at_marker(1).cursor_col, 46);
  EXPECT_TRUE(p.at_marker(1).cursor_visible);
  EXPECT_EQ(p.marker_seen(1).at, p.marker_seen(0).at);
  EXPECT_EQ(p.tone_divisors(), (std::vector<unsigned>{500, 500, 400, 300}));  // the database window's
  // Found: the result window cannot be had, and that still ends the run.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(p.output, "\nMemory allocation error\n");
  EXPECT_EQ(p.keys_left(), 1u);
}

TEST_F(TarivonTest, NotFoundAfterOneFindKeepsCentreWindow) {
  p.skip_start().enter_prefix("344").enter_prefix("677").in_wait(marker);
  run();
  const kit::Screen& s = p.at_marker();
  EXPECT_EQ(interior(s, 27)[1], "  Prefix: 344   Band: B   ");
  EXPECT_EQ(test::row_text(s, 3, 59, 17), "Prefix not found!");
}

TEST_F(TarivonTest, OneFindAfterOneFindReusesCentreWindow) {
  p.skip_start().enter_prefix("344").enter_prefix("788").key(marker);
  run();
  const kit::Screen& s = p.at_marker();
  EXPECT_EQ(test::row_text(s, 7, 35, 12), "┤ A.C. 708 ├");
  EXPECT_EQ(interior(s, 27)[1], "  Prefix: 788   Band: x   ");
  // Reused without the exploding open: no tone after the start-up's four.
  EXPECT_EQ(p.tone_divisors().size(), 5u);
}

TEST_F(TarivonTest, TwoFindsAfterThreeCloseTheSideWindowsFirst) {
  p.skip_start().enter_prefix("566").enter_prefix("455").key(marker);
  run();
  const kit::Screen& s = p.at_marker();
  expect_golden(s, "two_windows");
  // The closed side windows took their explode records with them: 815's old centre window, reused
  // for 708, and the new one for 815 remain.
  EXPECT_EQ(state().explode_stack.size(), 2u);
}

TEST_F(TarivonTest, BandWithoutRatesSaysSoInsteadOfAmounts) {
  p.skip_start().enter_prefix("788").key(marker).enter_prefix("790").key(marker);
  run();
  for (const auto& [n, band_row] :
       {std::pair{0, "  Prefix: 788   Band: x   "}, std::pair{1, "  Prefix: 790   Band:     "}}) {
    const std::vector<std::string> rows = interior(p.at_marker(n), 27);
    EXPECT_EQ(rows[1], band_row);
    EXPECT_EQ(rows[5], std::string(26, ' '));
    EXPECT_EQ(rows[8], "  No rates for this band  ");
    EXPECT_EQ(rows[10], std::string(26, ' '));
  }
}

TEST_F(TarivonTest, CityLineOf26FitsAndLongerIsLeftOut) {
  p.skip_start().enter_prefix("231").key(marker).enter_prefix("232").key(marker);
  run();
  EXPECT_EQ(interior(p.at_marker(0), 27)[3], "City: TWENTY LETTERS NAMED");
  EXPECT_EQ(interior(p.at_marker(1), 27)[3], std::string(26, ' '));
}

TEST_F(TarivonTest, EmptyDatabaseNameNeverGivesAWindow) {
  write_config({"", "AC708.TVF", "AC815.TVF"});
  p.skip_start().enter_prefix("344").in_wait(marker);
  run();
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 59, 17), "Prefix not found!");
}

TEST_F(TarivonTest, AmountsOfTenDollarsPushTheRowsDownAndScroll) {
  // Band '*' at 23 cents a further minute in "$$$": the 45- and 60-minute rows are 26 wide and wrap.
  write_file("RICH.TVF", disk_record("GOLDEN SANDS", "400", '*'));
  Rates rates = test_rates;
  rates[0].additional[0] = "23";
  write_config({"RICH.TVF", "", ""}, rates);
  p.skip_start().enter_prefix("400").key(marker);
  run();
  const std::vector<std::string> rows = interior(p.at_marker(), 27);
  // The 60-minute row reached row 11 and filled it: everything moved up one row.
  EXPECT_EQ(rows[4], " MIN.  $$$     $$     $   ");
  EXPECT_EQ(rows[8], "45: $10.37   $3.72   $2.35");
  EXPECT_EQ(rows[9], std::string(26, ' '));
  EXPECT_EQ(rows[10], "60: $13.82   $4.92   $3.10");
  EXPECT_EQ(rows[11], std::string(26, ' '));
}

}  // namespace
}  // namespace test
