// Lookups: one, two and three result windows, reuse of the centre window, the notice, bands without rates.
#include "tests/analyzer_fixture.h"

#include "analyzer/results.h"

namespace tarivon_test {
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
  EXPECT_EQ(rows[3], "   City: KESTREL PARK     ");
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
  EXPECT_EQ(state().match_count, 2);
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
    if (test::row_text(frame, 7, 58, 12) == "┤ A.C. 815 ├" && test::row_text(frame, 9, 51, 9) == " Prefix: " &&
        test::row_text(frame, 13, 51, 5) == "     ")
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

TEST_F(TarivonTest, NoticeGoesAfter91TicksAndTypeAheadDoesNotEndIt) {
  p.skip_start().enter_prefix("677").key('x').key(marker);  // 'x' typed before the notice opened
  run();
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 58, 17), std::string(17, ' '));
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 46, 3), "   ");
  // From Enter: the opening tone, the whole wait, the closing tone.
  EXPECT_EQ(p.marker_seen().at - p.taken_at(kit::keys::enter), 1u + 91u + 1u);
}

TEST_F(TarivonTest, NotFoundAfterOneFindKeepsCentreWindow) {
  p.skip_start().enter_prefix("344").enter_prefix("677").in_wait(marker);
  run();
  const kit::Screen& s = p.at_marker();
  EXPECT_EQ(interior(s, 27)[1], "  Prefix: 344   Band: B   ");
  EXPECT_EQ(test::row_text(s, 3, 58, 17), "Prefix not found!");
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
  // Only the centre window of the earlier lookup was kept: 815's window, reused for 708.
  EXPECT_EQ(state().kit.windows.size(), 3u);  // prefix entry, left, right
}

TEST_F(TarivonTest, BandWithoutRatesSaysSoInsteadOfAmounts) {
  p.skip_start().enter_prefix("788").key(marker);
  run();
  const std::vector<std::string> rows = interior(p.at_marker(), 27);
  EXPECT_EQ(rows[1], "  Prefix: 788   Band: x   ");
  EXPECT_EQ(rows[5], std::string(26, ' '));
  EXPECT_EQ(rows[8], "    No rates for this band");
  EXPECT_EQ(rows[10], std::string(26, ' '));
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
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 58, 17), "Prefix not found!");
}

TEST_F(TarivonTest, AmountOfTenDollarsPushesLaterRowsDown) {
  // Band '*' at 100 cents a further minute: from 15 minutes on every row is 26 wide and wraps.
  write("RICH.TVF", record("GOLDEN SANDS", "400", '*'));
  write_config({"RICH.TVF", "", ""});
  std::string cfg;
  {
    std::ifstream in("TARIVON.CFG", std::ios::binary);
    cfg.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::string from = "each further minute=10.000000";
  cfg.replace(cfg.find(from), from.size(), "each further minute=100");
  write("TARIVON.CFG", cfg);
  p.skip_start().enter_prefix("400").key(marker);
  run();
  const std::vector<std::string> rows = interior(p.at_marker(), 27);
  EXPECT_EQ(rows[6], " 1: $0.25   $0.20   $0.15 ");
  EXPECT_EQ(rows[7], "15: $14.25   $1.32   $0.85");
  EXPECT_EQ(rows[8], std::string(26, ' '));  // the wrapped end of the 15-minute row, then its line feed
}

}  // namespace
}  // namespace tarivon_test
