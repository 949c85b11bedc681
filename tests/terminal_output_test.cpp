// What the terminal platform computes without a terminal: attribute colours, the screen writer's bytes
// (read back through a terminal emulator), tone samples, NumLock flags.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/numlock.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tone_player.h"
#include "platform/terminal/tone_synth.h"
#include "tests/e2e/terminfo_strings.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/ansi_caps.h"

namespace terminal {
namespace {

using test::ansi_caps;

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

// xterm's strings with the screen on a terminal of its own size.
struct Writer {
  TermCaps caps;
  Placement at;
  WriterState st;
  explicit Writer(ColourDepth depth = ColourDepth::sixteen, int rows = 25, int cols = 80)
      : caps(ansi_caps(depth)), at(place_screen(rows, cols, caps)) {}
  std::string render(const kit::Screen& s) { return std::string(render_screen(s, st, caps, at)); }
};

TEST(ScreenWriter, RunningClockCostsOnlyTheChangedDigitAndTwoCursorMoves) {
  Writer w;
  kit::Screen s = blank_screen(0x0F);
  print(s, 0, 52, 0x30, "13:05:09");
  s.cursor_row = 3;
  s.cursor_col = 46;
  w.render(s);
  print(s, 0, 52, 0x30, "13:05:10");
  EXPECT_EQ(w.render(s), "\x1b[1;59H\x1b[30m\x1b[46m10\x1b[4;47H");
  // From then on the pen stays in the clock's colours: the digit and two cursor moves.
  print(s, 0, 52, 0x30, "13:05:11");
  EXPECT_EQ(w.render(s), "\x1b[1;60H1\x1b[4;47H");
  EXPECT_EQ(w.render(s), "");  // nothing changed, nothing sent
}

TEST(ScreenWriter, WritesCp437AsUtf8AndChangesOnlyWhatTheAttributeNeeds) {
  Writer w;
  kit::Screen s = blank_screen();
  s.cursor_visible = false;
  w.render(s);
  print(s, 5, 10, 0x17, "\xC9");
  print(s, 5, 11, 0x1F, "\xCD");
  print(s, 5, 12, 0x9F, "\xB0");
  s.at(5, 13) = {0x00, 0x1F};
  EXPECT_EQ(w.render(s),
            "\x1b[6;11H\x1b[44m\u2554"   // from 0x07: the background alone
            "\x1b[97m\u2550"             // the foreground alone changes
            "\x1b[5m\u2591"              // blink added
            "\x1b[m\x1b[97m\x1b[44m ");  // blink can only go by a reset; NUL shows blank
}

// On a terminal of ISO 8859-1 the letters go out in it, the boxes and shades through the terminal's
// line-drawing set (only as long as they last), and without one as plain stand-ins: never UTF-8.
TEST(ScreenWriter, OnALatin1TerminalBoxesUseItsLineDrawingSetOrPlainStandIns) {
  const tty::Charset latin1 = tty::charset_named("ISO-8859-1");
  ASSERT_FALSE(latin1.utf8);
  struct Case {
    const char* what;
    std::string acsc;  // empty: no line-drawing set
    std::string bytes;
  };
  for (const Case& c : {
           Case{"with xterm's set", "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~",
                // xterm's set has no block and no arrows: those stand in plainly
                "\x1b[6;11H\x1b[44m\x1b(0lqu\x1b(B M\xc9LAN \x1b(0xa\x1b(B#\xb0>"},
           Case{"without one", "", "\x1b[6;11H\x1b[44m+-+ M\xc9LAN |##\xb0>"},
       }) {
    SCOPED_TRACE(c.what);
    Writer w;
    w.caps.glyphs = charset_glyphs(latin1, c.acsc);
    w.caps.smacs = "\x1b(0";
    w.caps.rmacs = "\x1b(B";
    kit::Screen s = blank_screen();
    s.cursor_visible = false;
    w.render(s);
    // ╓ ─ ┤, a letter of Latin-1, ║ ░ █, a degree sign (Latin-1 has it), an arrow
    print(s, 5, 10, 0x17, "\xD6\xC4\xB4 M\x90LAN \xBA\xB0\xDB\xF8\x1A");
    EXPECT_EQ(w.render(s), c.bytes);
  }
}

TEST(ScreenWriter, ShortHopsRewriteCellsAndLongOnesMoveTheCursor) {
  Writer w;
  kit::Screen s = blank_screen();
  s.cursor_visible = false;
  w.render(s);
  print(s, 2, 0, 0x07, "a");
  print(s, 2, 3, 0x07, "b");   // two unchanged blanks between: rewritten
  print(s, 2, 20, 0x07, "c");  // far: the cursor is moved
  EXPECT_EQ(w.render(s), "\x1b[3;1Ha  b\x1b[3;21Hc");
}

// Changes that meet the edges of the writer's four-cell steps: the first and last cell of a row,
// a run across a step, one lone cell within a step.
TEST(ScreenWriter, FindsChangesAtEveryPlaceOfARow) {
  Writer w;
  kit::Screen s = blank_screen();
  s.cursor_visible = false;
  w.render(s);
  print(s, 7, 0, 0x07, "a");
  print(s, 7, 3, 0x07, "bc");  // columns 3 and 4: one run
  print(s, 7, 41, 0x07, "d");
  print(s, 7, 79, 0x07, "e");
  EXPECT_EQ(w.render(s), "\x1b[8;1Ha  bc\x1b[8;42Hd\x1b[8;80He");
  print(s, 8, 79, 0x07, "f");  // alone at the end of a row
  EXPECT_EQ(w.render(s), "\x1b[9;80Hf");
}

// A terminal whose cursor address is not the ANSI form (VT52's ESC Y row col, offset by 32), placed
// on a larger terminal: its own strings are sent, and a hop is rewritten only when shorter than they are.
TEST(ScreenWriter, CursorAddressesInATerminalsOwnForm) {
  Writer w;
  w.caps.cursor_to = [](int row, int col) {
    return std::string("\x1bY") + static_cast<char>(32 + row) + static_cast<char>(32 + col);
  };
  w.at = place_screen(27, 82, w.caps);
  kit::Screen s = blank_screen();
  s.cursor_visible = false;
  w.render(s);
  print(s, 2, 0, 0x07, "a");
  print(s, 2, 2, 0x07, "b");                     // one unchanged blank between: rewritten
  print(s, 2, 7, 0x07, "c");                     // four: as long as the address, so the cursor is moved
  EXPECT_EQ(w.render(s), "\x1bY#!a b\x1bY#(c");  // row 3 and column 1 of the terminal: '#' and '!'
}

// Entries of the machine's terminfo loaded for one TERM after another, none of the user's, on a
// descriptor that is no terminal; TERM and HOME are given back as they were, set or not.
class TerminfoEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    for (Saved& v : saved_)
      if (const char* value = std::getenv(v.name)) v.value = value;
    setenv("HOME", "/nonexistent", 1);
    fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    if (fd >= 0) ::close(fd);
    for (const Saved& v : saved_) {
      if (v.value) {
        setenv(v.name, v.value->c_str(), 1);
      } else {
        unsetenv(v.name);
      }
    }
  }

  int fd = -1;

 private:
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::array<Saved, 2> saved_{{{"TERM", {}}, {"HOME", {}}}};
};

// An entry whose cursor address is known to be the ANSI form takes the parts without asking terminfo for
// each cell; the parts must be the ones that asking (and checking every cell's address) gives.
TEST_F(TerminfoEntries, KnownAnsiCursorAddressIsWhatTerminfoGivesForEveryCell) {
  struct Entry {
    const char* term;
    bool known;
  };
  const Entry entries[] = {{"xterm-256color", true}, {"linux", true}, {"screen", true}, {"vt100", false}};
  int loaded = 0;
  for (const Entry& e : entries) {
    setenv("TERM", e.term, 1);
    TermCaps caps;
    std::string error;
    if (!load_caps(fd, tty::Charset{}, caps, error)) continue;  // an entry this machine lacks
    ++loaded;
    EXPECT_EQ(caps.cup_ansi_known, e.known) << e.term;
    for (auto [rows, cols] : {std::pair{25, 80}, {24, 80}, {30, 100}, {27, 81}}) {
      TermCaps asked = caps;
      asked.cup_ansi_known = false;
      place_screen(rows, cols, caps);
      place_screen(rows, cols, asked);
      const std::string what =
          std::string(e.term) + " on " + std::to_string(rows) + " x " + std::to_string(cols);
      EXPECT_EQ(caps.cup_ansi, asked.cup_ansi) << what;
      EXPECT_EQ(caps.cup, asked.cup) << what;
      auto same = [](const CursorPart& a, const CursorPart& b) {
        return a.bytes == b.bytes && a.size == b.size;
      };
      for (std::size_t row = 0; row < caps.cup_row_part.size(); ++row)
        EXPECT_TRUE(same(caps.cup_row_part[row], asked.cup_row_part[row])) << what << ", row " << row;
      for (std::size_t col = 0; col < caps.cup_col_part.size(); ++col)
        EXPECT_TRUE(same(caps.cup_col_part[col], asked.cup_col_part[col])) << what << ", column " << col;
    }
    unload_caps();
  }
  if (loaded == 0) GTEST_SKIP() << "no terminfo entry of these terminal types";
}

// The colour strings of an entry in a form known without asking terminfo are the ones terminfo gives.
TEST_F(TerminfoEntries, ColoursInAKnownFormAreWhatTerminfoGives) {
  int loaded = 0;
  // 256 colours, 8 in the plain form, and a form of another kind.
  for (const char* term : {"xterm-256color", "linux", "rxvt-unicode-256color"}) {
    setenv("TERM", term, 1);
    TermCaps caps;
    std::string error;
    if (!load_caps(fd, tty::Charset{}, caps, error)) continue;  // an entry this machine lacks
    unload_caps();
    ++loaded;
    const int colours = caps.depth == ColourDepth::sixteen ? 16 : caps.depth == ColourDepth::eight ? 8 : 0;
    for (int i = 0; i < colours; ++i) {
      EXPECT_EQ(caps.setaf[static_cast<std::size_t>(i)], test::filled_capability(term, "setaf", i))
          << term << " " << i;
      if (i < 8) {
        EXPECT_EQ(caps.setab[static_cast<std::size_t>(i)], test::filled_capability(term, "setab", i))
            << term << " " << i;
      }
    }
  }
  if (loaded == 0) GTEST_SKIP() << "no terminfo entry of these terminal types";
}

TEST(ScreenWriter, LastCellIsLeftAloneWhereWritingItWouldScroll) {
  // Only where the screen's bottom-right cell is the terminal's.
  struct Size {
    int rows, cols;
    bool written;
  };
  for (Size z : {Size{25, 80, false}, Size{24, 80, false}, Size{25, 81, true}, Size{26, 80, true}}) {
    Writer w(ColourDepth::eight);
    w.caps.last_cell_safe = false;
    w.at = place_screen(z.rows, z.cols, w.caps);
    kit::Screen s = blank_screen();
    s.cursor_visible = false;
    w.render(s);
    print(s, 24, 79, 0x07, "x");
    EXPECT_EQ(w.render(s).find('x') != std::string::npos, z.written) << z.rows << " x " << z.cols;
  }
}

TEST(ScreenPlacement, CentresOnLargerTerminalsAndLeavesOutRow23OnTwentyFour) {
  struct Case {
    int rows, cols;
    Placement want;
  };
  const Case cases[] = {
      {25, 80, {0, 0, -1, false, true}},   {24, 80, {0, 0, 23, false, true}},
      {30, 100, {2, 10, -1, false, true}}, {26, 81, {0, 0, -1, false, true}},
      {27, 83, {1, 1, -1, false, true}},   {23, 80, {.fits = false}},
      {24, 79, {.fits = false}},
  };
  for (const Case& c : cases) {
    TermCaps caps = ansi_caps(ColourDepth::sixteen);
    Placement at = place_screen(c.rows, c.cols, caps);
    EXPECT_EQ(at.fits, c.want.fits) << c.rows << " x " << c.cols;
    if (!at.fits) continue;
    EXPECT_EQ(at.top, c.want.top) << c.rows << " x " << c.cols;
    EXPECT_EQ(at.left, c.want.left) << c.rows << " x " << c.cols;
    EXPECT_EQ(at.left_out, c.want.left_out) << c.rows << " x " << c.cols;
  }
}

// What a terminal emulator shows after the writer's bytes, against the screen and the placement:
// every shown cell's character and colours, the margin blank in the terminal's own colours.
void expect_terminal_shows(const test::VtermScreen& vt, const kit::Screen& s, const Placement& at,
                           const std::string& what) {
  std::vector<bool> screen_row(static_cast<std::size_t>(vt.rows()), false);
  for (int row = 0; row < kit::Screen::rows; ++row) {
    if (row == at.left_out) continue;
    int trow = at.terminal_row(row);
    screen_row[static_cast<std::size_t>(trow)] = true;
    for (int col = 0; col < kit::Screen::cols; ++col) {
      const kit::Cell& cell = s.at(row, col);
      CellStyle style = style_for(cell.attr, ColourDepth::sixteen);
      test::CellView got = vt.cell(trow, at.left + col);
      ASSERT_EQ(got.ch, common::cp437_glyph(cell.ch)) << what << ": screen cell " << row << ", " << col;
      ASSERT_EQ(got.fg, (test::Colour{test::Colour::indexed, static_cast<std::uint8_t>(style.fg)}))
          << what << ": screen cell " << row << ", " << col;
      ASSERT_EQ(got.bg, (test::Colour{test::Colour::indexed, static_cast<std::uint8_t>(style.bg)}))
          << what << ": screen cell " << row << ", " << col;
    }
  }
  for (int trow = 0; trow < vt.rows(); ++trow)
    for (int tcol = 0; tcol < vt.cols(); ++tcol) {
      bool margin = !screen_row[static_cast<std::size_t>(trow)] || tcol < at.left ||
                    tcol >= at.left + kit::Screen::cols;
      if (!margin) continue;
      test::CellView got = vt.cell(trow, tcol);
      ASSERT_TRUE(got.ch == U' ' && got.bg == test::Colour{})
          << what << ": margin cell " << trow << ", " << tcol;
    }
  if (s.cursor_visible) {
    EXPECT_EQ(vt.cursor_row(), at.terminal_row(s.cursor_row)) << what;
    EXPECT_EQ(vt.cursor_col(), at.left + s.cursor_col) << what;
  }
}

TEST(ScreenWriter, TerminalShowsEveryFrameWhereverTheScreenStands) {
  // Frames of changes in random cells, in the first and last column of every row and in the bottom-right
  // cell, on each placement, read back through an emulator after each frame.
  struct Size {
    int rows, cols;
  };
  for (Size z : {Size{25, 80}, Size{24, 80}, Size{30, 100}, Size{27, 81}}) {
    std::mt19937 rng(7);
    test::VtermScreen vt(z.rows, z.cols);
    Writer w(ColourDepth::sixteen, z.rows, z.cols);
    vt.feed(w.caps.sgr0 + w.caps.clear);
    kit::Screen s = blank_screen(0x0F);
    const std::uint8_t attrs[] = {0x17, 0x1F, 0x30, 0x4F, 0x08, 0x07, 0x0F};
    auto random_cell = [&] {
      return kit::Cell{static_cast<std::uint8_t>(0x20 + rng() % 0xDF), attrs[rng() % std::size(attrs)]};
    };
    for (int frame = 0; frame < 12; ++frame) {
      for (int n = 0; n < 40; ++n)
        s.at(static_cast<int>(rng() % 25), static_cast<int>(rng() % 80)) = random_cell();
      for (int row = 0; row < kit::Screen::rows; ++row) {
        if (rng() % 2) s.at(row, 79) = random_cell();
        if (rng() % 2) s.at(row, 0) = random_cell();
      }
      s.cursor_row = static_cast<int>(rng() % 25);
      s.cursor_col = static_cast<int>(rng() % 80);
      vt.feed(w.render(s));
      std::string what =
          std::to_string(z.rows) + " x " + std::to_string(z.cols) + ", frame " + std::to_string(frame);
      expect_terminal_shows(vt, s, w.at, what);
      if (HasFatalFailure()) return;
    }
  }
}

// Where colours cannot show brightness (8 colours: TERM=xterm, the Linux console) or there are
// none, bright is bold; a cell after a bold one that asks for a normal attribute is not bold.
TEST(ScreenWriter, BoldGoesOffWhereTheScreenAsksForANormalAttribute) {
  const std::uint8_t attrs[] = {0x1F, 0x17, 0x0F, 0x07, 0x70, 0x08, 0x03, 0xF0, 0x07};
  for (const ColourDepth depth : {ColourDepth::eight, ColourDepth::mono}) {
    test::VtermScreen vt(25, 80);
    Writer w(depth);
    vt.feed(w.caps.sgr0 + w.caps.clear);
    kit::Screen s = blank_screen();
    // In one frame cell by cell, then each attribute over the one before in frames of their own.
    for (std::size_t k = 0; k < std::size(attrs); ++k) print(s, 3, static_cast<int>(k), attrs[k], "x");
    vt.feed(w.render(s));
    for (std::size_t k = 1; k < std::size(attrs); ++k) {
      print(s, 5, 0, attrs[k - 1], "y");
      vt.feed(w.render(s));
      print(s, 5, 0, attrs[k], "y");
      vt.feed(w.render(s));
      SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)) + ", attribute " +
                   std::to_string(attrs[k]));
      EXPECT_EQ(vt.cell(5, 0).bold, style_for(attrs[k], depth).bold);
      EXPECT_EQ(vt.cell(5, 0).reverse, style_for(attrs[k], depth).reverse);
    }
    for (std::size_t k = 0; k < std::size(attrs); ++k) {
      const CellStyle want = style_for(attrs[k], depth);
      const test::CellView got = vt.cell(3, static_cast<int>(k));
      EXPECT_EQ(got.bold, want.bold) << "depth " << int(depth) << ", cell " << k;
      EXPECT_EQ(got.reverse, want.reverse) << "depth " << int(depth) << ", cell " << k;
      EXPECT_EQ(got.blink, want.blink) << "depth " << int(depth) << ", cell " << k;
    }
  }
}

TEST(ScreenWriter, CursorOnTheRowLeftOutStandsAtTheStartOfTheLastRow) {
  // The exit puts the cursor at row 23: on 24 rows it stands below row 22, on the terminal's last row,
  // and what that row shows (the status bar's place) is not overwritten by row 23's cells.
  Writer w(ColourDepth::sixteen, 24, 80);
  test::VtermScreen vt(24, 80);
  kit::Screen s = blank_screen(0x0F);
  print(s, 23, 0, 0x0F, "row twenty-three");
  print(s, 24, 0, 0x30, "status bar");
  s.cursor_row = 24;
  s.cursor_col = 12;
  vt.feed(w.render(s));
  s.cursor_row = 23;
  s.cursor_col = 0;
  vt.feed(w.render(s));
  s.cursor_col = 5;  // a short move along the row left out is an address, never a rewrite of its cells
  vt.feed(w.render(s));
  EXPECT_EQ(vt.row_text(23).substr(0, 10), "status bar");
  EXPECT_EQ(vt.text().find("twenty"), std::string::npos);
  EXPECT_EQ(vt.cursor_row(), 23);
  EXPECT_EQ(vt.cursor_col(), 5);
}

TEST(ScreenWriter, NoticeBreaksAtBlanksToFitTheWidth) {
  Writer w;
  test::VtermScreen vt(6, 30);
  vt.feed(render_notice("Please enlarge the terminal to 80 x 24 (it is 30 x 6 now). Esc or Ctrl-C ends it.",
                        30, w.st, w.caps));
  EXPECT_EQ(vt.text(),
            "Please enlarge the terminal to\n"
            "80 x 24 (it is 30 x 6 now).   \n"
            "Esc or Ctrl-C ends it.        \n"
            "                              \n"
            "                              \n"
            "                              \n");
  EXPECT_FALSE(vt.cursor_visible());
}

TEST(ScreenWriter, CursorShapesAndVisibility) {
  Writer w;
  kit::Screen s = blank_screen();
  s.cursor_row = 1;
  s.cursor_col = 1;
  // A whole screen hides the cursor while it is written; then the normal shape.
  std::string first = w.render(s);
  EXPECT_TRUE(first.starts_with("\x1b[?25l"));
  EXPECT_TRUE(first.ends_with("\x1b[2;2H\x1b[?12l\x1b[?25h\x1b[3 q"));
  s.cursor_shape = kit::CursorShape::insert;
  EXPECT_EQ(w.render(s), "\x1b[1 q");
  s.cursor_visible = false;
  EXPECT_EQ(w.render(s), "\x1b[?25l");
  w.caps.shape_normal = w.caps.shape_insert = "";  // no DECSCUSR: the terminal's very visible cursor
  s.cursor_visible = true;
  EXPECT_EQ(w.render(s), "\x1b[?12l\x1b[?25h\x1b[?12;25h");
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

TEST(TonePlayer, MissingSoundLibraryIsSilentAndQuick) {
  TonePlayer player("null", "libno_such_sound_library.so.2");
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
