// What the terminal platform computes without a terminal: attribute colours, tone samples, NumLock flags.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/terminal/colours.h"
#include "platform/terminal/numlock.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/tone_player.h"
#include "platform/terminal/tone_synth.h"

namespace terminal {
namespace {

TEST(AttributeColours, TranslatesPcColourOrderAndBrightness) {
  struct Row {
    std::uint8_t attr;
    ColourDepth depth;
    CellStyle style;
  };
  const Row rows[] = {
      {0x17, ColourDepth::sixteen, {7, 4, false, false, false}},   // light grey on blue
      {0x1F, ColourDepth::sixteen, {15, 4, false, false, false}},  // bright white on blue
      {0x30, ColourDepth::sixteen, {0, 6, false, false, false}},   // black on cyan
      {0x4F, ColourDepth::sixteen, {15, 1, false, false, false}},  // bright white on red
      {0x08, ColourDepth::sixteen, {8, 0, false, false, false}},   // dark grey shadow
      {0x6E, ColourDepth::sixteen, {11, 3, false, false, false}},  // yellow on brown
      {0x95, ColourDepth::sixteen, {5, 4, false, true, false}},    // blinking magenta on blue
      {0x1F, ColourDepth::eight, {7, 4, true, false, false}},      // brightness as bold
      {0x08, ColourDepth::eight, {0, 0, true, false, false}},
      {0x03, ColourDepth::eight, {6, 0, false, false, false}},
      {0x07, ColourDepth::mono, {7, 0, false, false, false}},  // normal video
      {0x70, ColourDepth::mono, {7, 0, false, false, true}},   // reverse video
      {0x0F, ColourDepth::mono, {7, 0, true, false, false}},
      {0xF0, ColourDepth::mono, {7, 0, false, true, true}},
  };
  for (const Row& r : rows)
    EXPECT_EQ(style_for(r.attr, r.depth), r.style) << std::hex << int(r.attr) << " depth " << int(r.depth);
}

kit::Screen blank_screen(std::uint8_t attr = 0x07) {
  kit::Screen s;
  for (auto& c : s.cells) c = {' ', attr};
  return s;
}

void print(kit::Screen& s, int row, int col, std::uint8_t attr, std::string_view text) {
  for (unsigned char c : text) s.at(row, col++) = {c, attr};
}

TEST(ScreenWriter, RunningClockCostsOnlyTheChangedDigitAndTwoCursorMoves) {
  TermCaps caps = ansi_caps(ColourDepth::sixteen);
  WriterState st;
  kit::Screen s = blank_screen(0x0F);
  print(s, 0, 52, 0x30, "13:05:09");
  s.cursor_row = 3;
  s.cursor_col = 46;
  render_screen(s, st, caps, true);
  print(s, 0, 52, 0x30, "13:05:10");
  EXPECT_EQ(render_screen(s, st, caps, true), "\x1b[1;59H\x1b[30m\x1b[46m10\x1b[4;47H");
  // From then on the pen stays in the clock's colours: the digit and two cursor moves.
  print(s, 0, 52, 0x30, "13:05:11");
  EXPECT_EQ(render_screen(s, st, caps, true), "\x1b[1;60H1\x1b[4;47H");
  EXPECT_EQ(render_screen(s, st, caps, true), "");  // nothing changed, nothing sent
}

TEST(ScreenWriter, WritesCp437AsUtf8AndChangesOnlyWhatTheAttributeNeeds) {
  TermCaps caps = ansi_caps(ColourDepth::sixteen);
  WriterState st;
  kit::Screen s = blank_screen();
  s.cursor_visible = false;
  render_screen(s, st, caps, true);
  print(s, 5, 10, 0x17, "\xC9");
  print(s, 5, 11, 0x1F, "\xCD");
  print(s, 5, 12, 0x9F, "\xB0");
  s.at(5, 13) = {0x00, 0x1F};
  EXPECT_EQ(render_screen(s, st, caps, true),
            "\x1b[6;11H\x1b[44m\u2554"   // from 0x07: the background alone
            "\x1b[97m\u2550"             // the foreground alone changes
            "\x1b[5m\u2591"              // blink added
            "\x1b[m\x1b[97m\x1b[44m ");  // blink can only go by a reset; NUL shows blank
}

TEST(ScreenWriter, ShortHopsRewriteCellsAndLongOnesMoveTheCursor) {
  TermCaps caps = ansi_caps(ColourDepth::sixteen);
  WriterState st;
  kit::Screen s = blank_screen();
  s.cursor_visible = false;
  render_screen(s, st, caps, true);
  print(s, 2, 0, 0x07, "a");
  print(s, 2, 3, 0x07, "b");   // two unchanged blanks between: rewritten
  print(s, 2, 20, 0x07, "c");  // far: the cursor is moved
  EXPECT_EQ(render_screen(s, st, caps, true), "\x1b[3;1Ha  b\x1b[3;21Hc");
}

TEST(ScreenWriter, LastCellIsLeftAloneWhereWritingItWouldScroll) {
  TermCaps caps = ansi_caps(ColourDepth::eight);
  caps.last_cell_safe = false;
  for (bool exact : {true, false}) {
    WriterState st;
    kit::Screen s = blank_screen();
    s.cursor_visible = false;
    render_screen(s, st, caps, exact);
    print(s, 24, 79, 0x07, "x");
    EXPECT_EQ(render_screen(s, st, caps, exact).find('x') != std::string::npos, !exact);
  }
}

TEST(ScreenWriter, CursorShapesAndVisibility) {
  TermCaps caps = ansi_caps(ColourDepth::sixteen);
  WriterState st;
  kit::Screen s = blank_screen();
  s.cursor_row = 1;
  s.cursor_col = 1;
  // A whole screen hides the cursor while it is written; then the normal shape.
  std::string first = render_screen(s, st, caps, true);
  EXPECT_TRUE(first.starts_with("\x1b[?25l"));
  EXPECT_TRUE(first.ends_with("\x1b[2;2H\x1b[?12l\x1b[?25h\x1b[3 q"));
  s.cursor_shape = kit::CursorShape::insert;
  EXPECT_EQ(render_screen(s, st, caps, true), "\x1b[1 q");
  s.cursor_visible = false;
  EXPECT_EQ(render_screen(s, st, caps, true), "\x1b[?25l");
  caps.shape_normal = caps.shape_insert = "";  // no DECSCUSR: the terminal's very visible cursor
  s.cursor_visible = true;
  EXPECT_EQ(render_screen(s, st, caps, true), "\x1b[?12l\x1b[?25h\x1b[?12;25h");
}

// Frequency from the sign changes of the samples.
double measured_frequency(const std::vector<std::int16_t>& s, unsigned rate) {
  int changes = 0;
  for (std::size_t i = 1; i < s.size(); ++i) changes += (s[i] > 0) != (s[i - 1] > 0);
  return changes / 2.0 / (static_cast<double>(s.size()) / rate);
}

TEST(ToneSynthesis, SquareWaveHasTheTimersPitch) {
  constexpr unsigned rate = 48000;
  for (unsigned divisor : {500u, 400u, 300u, 1193u, 5000u}) {
    std::vector<std::int16_t> samples(rate);  // one second
    double phase = 0;
    square_wave(tone_frequency(divisor), rate, 1000, phase, samples);
    double expected = 1193182.0 / divisor;
    EXPECT_NEAR(measured_frequency(samples, rate), expected, 2.0) << divisor;
    for (std::int16_t v : samples) ASSERT_TRUE(v == 1000 || v == -1000);
  }
}

TEST(ToneSynthesis, ConsecutiveTonesJoinWithoutAJump) {
  // Two halves written one after the other are the same as one whole.
  std::vector<std::int16_t> whole(1000), first(437), second(563);
  double p1 = 0, p2 = 0;
  square_wave(2386.0, 48000, 500, p1, whole);
  square_wave(2386.0, 48000, 500, p2, first);
  square_wave(2386.0, 48000, 500, p2, second);
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, whole);
}

TEST(ToneSynthesis, DivisorZeroIsTheLowestPitchAndUnsampleablePitchIsSilent) {
  EXPECT_NEAR(tone_frequency(0), 1193182.0 / 65536, 1e-9);
  EXPECT_NEAR(tone_frequency(65536 + 500), tone_frequency(500), 1e-9);  // a 16-bit count
  std::vector<std::int16_t> samples(480, 7);
  double phase = 0;
  square_wave(tone_frequency(20), 48000, 1000, phase, samples);  // about 60 kHz
  EXPECT_EQ(samples, std::vector<std::int16_t>(480, 0));
}

TEST(TonePlayer, NoDeviceIsSilentAndQuick) {
  TonePlayer player("no_such_device_here");
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(player.play(500, std::chrono::milliseconds(55)));
  EXPECT_FALSE(player.play(400, std::chrono::milliseconds(55)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(TonePlayer, PlaysIntoTheNullDevice) {
  if (!TonePlayer::built_with_sound()) GTEST_SKIP() << "built without sound";
  TonePlayer player("null");
  EXPECT_TRUE(player.play(500, std::chrono::milliseconds(55)));
  EXPECT_TRUE(player.play(400, std::chrono::milliseconds(55)));
}

TEST(NumLock, TouchesNoOtherFlag) {
  for (unsigned flags = 0; flags < 0x80; ++flags) {
    auto f = static_cast<unsigned char>(flags);
    EXPECT_EQ(with_numlock(f, true) & ~0x02, f & ~0x02);
    EXPECT_EQ(with_numlock(f, false) & ~0x02, f & ~0x02);
    EXPECT_TRUE(with_numlock(f, true) & 0x02);
    EXPECT_FALSE(with_numlock(f, false) & 0x02);
  }
}

}  // namespace
}  // namespace terminal
