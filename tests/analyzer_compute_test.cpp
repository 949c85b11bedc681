// Compute mode: F2 in every kind of wait, the hours-and-minutes form, and the line it writes.
#include "analyzer/compute.h"
#include "tests/analyzer_fixture.h"

namespace test {
namespace {

using kit::keys::ctrl_enter;
using kit::keys::enter;
using kit::keys::esc;
using kit::keys::f2;

// Row 11 of the result window whose left border is at `left`.
std::string compute_line(const kit::Screen& s, int left) {
  return test::row_text(s, 19, left + 1, 26);
}
std::string compute_window(const kit::Screen& s) {
  return test::screen_text(s, {2, 2, 5, 16});
}

TEST_F(TarivonTest, F2AtPromptOpensComputeWindowAndPromptKeepsKeyboard) {
  p.skip_start().type("34").key(f2).key(marker).type("4").key(enter).key(marker);
  run();
  const kit::Screen& s = p.at_marker(0);
  expect_golden(s, "compute_window");
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_col, 48);
  // The typed digits stayed and the third completes the prefix: 344 is looked up.
  EXPECT_EQ(test::row_text(p.at_marker(1), 7, 35, 12), "┤ A.C. 312 ├");
}

TEST_F(TarivonTest, F2HidesAndShowsTheSameWindow) {
  // A form left with 0 hours and 7 minutes, then F2 twice at the prompt.
  p.skip_start().key(f2).enter_prefix("344").key(enter).type("7").key(enter).key(esc).key(marker);
  p.key(f2).key(marker).key(f2).key(marker);
  run();
  EXPECT_EQ(test::row_text(p.at_marker(0), 4, 3, 13), "  Min.:   7  ");
  EXPECT_EQ(test::row_text(p.at_marker(1), 2, 2, 3), "░░░");
  EXPECT_EQ(p.at_marker(2).cells, p.at_marker(0).cells);
  EXPECT_EQ(p.at_marker(2).cursor_col, 46);
  EXPECT_TRUE(state().compute_mode);
}

TEST_F(TarivonTest, LookupWithComputeModeGoesToHoursField) {
  p.skip_start().key(f2).enter_prefix("344").key(marker);
  run();
  const kit::Screen& s = p.at_marker();
  EXPECT_EQ(compute_window(s),
            "╓─┤ Compute ├─╖\n"
            "║  Hours:  0  ║\n"
            "║  Min.:   0  ║\n"
            "╙─────────────╜\n");
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_col, 12);
  EXPECT_EQ(s.at(3, 12).attr, 0x03);  // the field being edited
  EXPECT_EQ(s.at(4, 12).attr, 0x07);
}

TEST_F(TarivonTest, ThreeWindowsGetTheLineInSearchOrderAndCentreStaysOnTop) {
  // Typing the second minute digit moves on to Hours; Enter there moves to Min., Enter again completes.
  p.skip_start().key(f2).enter_prefix("566").type("1").key(enter).type("30").key(enter).key(enter).key(
      marker);
  run();
  const kit::Screen& s = p.at_marker();
  expect_golden(s, "compute_line");
  // Each priced with its own band: 708 'C', 312 'B', 815 '*', 90 minutes.
  EXPECT_EQ(compute_line(s, 27), "    $9.15   $7.32   $4.60 ");
  EXPECT_EQ(test::row_text(s, 19, 2, 24), "    $12.86  $10.11  $6.4");  // its end lies under the centre
  EXPECT_EQ(test::row_text(s, 3, 3, 13), "  Hours:  1  ");
  EXPECT_EQ(test::row_text(s, 4, 3, 13), "  Min.:  30  ");
}

struct LengthCase {
  const char* name;
  std::vector<kit::Key> keys;  // in the form, over hours 0 and minutes 0
  std::string line;            // row 11 of 312's window afterwards
};

class ComputeLengthTest : public TarivonTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ComputeLengthTest, WritesTheCostOfTheTypedLength) {
  p.skip_start().key(f2).enter_prefix("344");
  for (kit::Key k : GetParam().keys) p.key(k);
  p.key(marker);
  run();
  EXPECT_EQ(compute_line(p.at_marker(), 27), GetParam().line);
}

// Band B: 30/12, 24/10, 18/6 cents.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ComputeLengthTest,
    ::testing::Values(
        LengthCase{"OneMinuteAsTableRow", {enter, '1', enter}, "    $0.30   $0.24   $0.18 "},
        // Typing 5 and Enter over " 0" gives 5 minutes, not 50.
        LengthCase{"FiveThenEnterIsFive", {enter, '5', enter}, "    $0.78   $0.64   $0.42 "},
        LengthCase{"EnterInHoursWritesNothing", {enter}, std::string(26, ' ')},
        LengthCase{"ZeroLengthWritesNothing", {enter, enter}, std::string(26, ' ')},
        LengthCase{"CtrlEnterCompletesFromHours", {'2', ctrl_enter}, "    $14.58  $12.14  $7.32 "},
        LengthCase{"LongestCall", {'9', '9', '9', '9', ctrl_enter}, " $724.86  $604.04  $362.46"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarivonTest, ZeroLengthKeepsAnEarlierLine) {
  p.skip_start().key(f2).enter_prefix("344").key(enter).type("1").key(enter);
  p.type("0").key(enter).type("0").key(enter).key(marker);
  run();
  EXPECT_EQ(compute_line(p.at_marker(), 27), "    $0.30   $0.24   $0.18 ");
}

TEST_F(TarivonTest, EscInFormRestoresFieldsAndNextLookupStartsFromZero) {
  p.skip_start().key(f2).enter_prefix("344").key(enter).type("7").key(enter);  // a 7-minute line
  p.type("3").key(esc).key(marker).enter_prefix("344").key(marker);
  run();
  const kit::Screen& after_esc = p.at_marker(0);
  EXPECT_EQ(test::row_text(after_esc, 3, 3, 13), "  Hours:  0  ");
  EXPECT_EQ(test::row_text(after_esc, 4, 3, 13), "  Min.:   7  ");
  EXPECT_EQ(after_esc.cursor_row, 3);
  EXPECT_EQ(after_esc.cursor_col, 46);  // back at the prefix prompt
  const kit::Screen& again = p.at_marker(1);
  EXPECT_EQ(test::row_text(again, 4, 3, 13), "  Min.:   0  ");
  EXPECT_EQ(compute_line(again, 27), std::string(26, ' '));  // the reused window was cleared
  EXPECT_TRUE(state().compute_mode);
}

TEST_F(TarivonTest, F2InFormEndsComputeModeAndReturnsToPrompt) {
  p.skip_start().key(f2).enter_prefix("344").type("1").key(f2).key(marker).enter_prefix("455").key(marker);
  run();
  const kit::Screen& s = p.at_marker(0);
  EXPECT_EQ(test::row_text(s, 3, 3, 8), "░░░░░░░░");  // hidden
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_col, 46);
  EXPECT_FALSE(state().compute_mode);
  // The next lookup brings no form: the marker lands at the prompt.
  EXPECT_EQ(p.at_marker(1).cursor_col, 46);
  EXPECT_EQ(test::row_text(p.at_marker(1), 7, 58, 12), "┤ A.C. 815 ├");
}

TEST_F(TarivonTest, NotFoundInComputeModeBringsNoForm) {
  p.skip_start().key(f2).enter_prefix("677").in_wait(' ').key(marker);
  run();
  EXPECT_EQ(p.at_marker().cursor_col, 46);
  EXPECT_EQ(test::row_text(p.at_marker(), 3, 4, 6), "      ");  // the Compute window, empty
}

TEST_F(TarivonTest, F2OffDuringNoticeClosesTheNoticeAndKeepsPrefixWindow) {
  p.skip_start().key(f2).enter_prefix("677").in_wait(f2).key(' ').key(marker);
  run();
  const kit::Screen& s = p.at_marker();
  expect_golden(s, "main_screen");
  EXPECT_FALSE(state().compute_mode);
  // One opening and one closing tone for the notice, nothing else.
  EXPECT_EQ(p.tone_divisors(), (std::vector<unsigned>{500, 500, 400, 300, 500, 500}));
}

TEST_F(TarivonTest, F2OnDuringNoticeShowsComputeWindowUnderNothing) {
  p.skip_start().enter_prefix("677").in_wait(f2).key(marker).key(marker);
  run();
  // The notice still waits after F2 (its time limit gone), with the Compute window beside it; the
  // first marker ends it.
  EXPECT_EQ(test::row_text(p.at_marker(0), 3, 59, 17), "Prefix not found!");
  EXPECT_EQ(test::row_text(p.at_marker(0), 2, 4, 11), "┤ Compute ├");
  const kit::Screen& s = p.at_marker(1);
  EXPECT_EQ(test::row_text(s, 3, 59, 3), "░░░");
  EXPECT_EQ(test::row_text(s, 2, 32, 16), "┤ PREFIX ENTRY ├");
  EXPECT_EQ(s.cursor_col, 46);
  EXPECT_TRUE(state().compute_mode);
}

TEST_F(TarivonTest, F2InTheStartUpWaitsOnlyEndsThem) {
  p.in_wait(f2).in_wait(f2).key(marker);
  run();
  expect_golden(p.at_marker(), "main_screen");
}

TEST_F(TarivonTest, ComputeWindowWithoutMemoryLeavesComputeModeOff) {
  // Room for the start-up and one result window, not for the Compute window after it.
  const std::size_t at_prompt = kit::saved_screen_bytes + kit::hot_key_bytes + kit::window_bytes(3, 23);
  const std::size_t with_result = at_prompt + analyzer::explode_record_bytes + kit::window_bytes(14, 28);
  p.skip_start().enter_prefix("344").key(marker).type("3").key(f2).key(marker).key(f2).key(esc);
  const int code = run({"tarivon"}, [&](analyzer::Tarivon& t) {
    t.kit.memory_limit = with_result + kit::window_bytes(4, 15) - 1;
  });
  kit::Screen expected = p.at_marker(0);
  expected.at(3, 46).ch = '3';
  expected.cursor_col = 47;
  EXPECT_EQ(p.at_marker(1).cells, expected.cells);
  EXPECT_EQ(p.at_marker(1).cursor_col, 47);
  EXPECT_FALSE(state().compute_mode);
  EXPECT_EQ(code, 0);
}

TEST_F(TarivonTest, LineTooLongForTheWindowLeavesItsRowBlank) {
  // 200 cents a further minute: 99 hours 99 minutes cost thousands of dollars.
  Rates rates = test_rates;
  rates[1].additional[0] = "200";  // band B at $$$
  write_config({"AC312.TVF", "AC708.TVF", "AC815.TVF"}, rates);
  p.skip_start().key(f2).enter_prefix("344").key(enter).type("1").key(enter);
  p.type("9999").key(ctrl_enter).key(marker);
  run();
  EXPECT_EQ(compute_line(p.at_marker(), 27), std::string(26, ' '));
}

TEST(ComputeLine, RightAlignedAndCentredUnderTheTable) {
  Platform p;
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  kit::open_window(t.kit, 7, 27, 20, 54, 2, 0x17, 0x17);
  analyzer::write_compute_line(t, tariff::call_cost{0.25f, 1.65f, 3.15f});
  EXPECT_EQ(test::row_text(t.kit.screen, 19, 28, 26), "    $0.25   $1.65   $3.15 ");
  analyzer::write_compute_line(t, std::nullopt);
  EXPECT_EQ(test::row_text(t.kit.screen, 19, 28, 26), "  No rates for this band  ");
}

TEST_F(TarivonTest, ComputeLineSaysSoForABandWithoutRates) {
  p.skip_start().key(f2).enter_prefix("788").key(enter).type("5").key(enter).key(marker);
  run();
  EXPECT_EQ(compute_line(p.at_marker(), 27), "  No rates for this band  ");
}

}  // namespace
}  // namespace test
