// The terminal platform in a real pseudo-terminal, through the demo program: what a terminal shows,
// the keys as each terminal sends them, standard output, and the terminal given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/terminfo_strings.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/files.h"

namespace test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const milliseconds patience = 5000ms;  // generous for loaded machines; a pass never waits for it

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

// The demo in a pty with a terminal emulator reading along.
struct DemoRun {
  VtermScreen vt;
  std::unique_ptr<PtySession> pty;

  DemoRun(std::vector<std::string> argv, std::string term = "xterm-256color", int rows = 25, int cols = 80)
      : vt(rows, cols) {
    PtyOptions o;
    o.argv = std::move(argv);
    // No locale: the screen is UTF-8 whatever the locale says.
    o.env = {"TERM=" + term, "LINES", "COLUMNS", "LANG", "LC_ALL", "LC_CTYPE"};
    o.rows = rows;
    o.cols = cols;
    pty = std::make_unique<PtySession>(o);
    pty->on_output = [this](std::string_view bytes) { vt.feed(bytes); };
  }
  // The demo with its arguments, inside a shell script: "$DEMO" stands for it.
  static DemoRun in_shell(const std::string& script, std::string term = "xterm-256color") {
    return DemoRun({"/bin/sh", "-c", "DEMO=" + quoted(KITDEMO_PATH) + "; " + script}, std::move(term));
  }
  DemoRun(const DemoRun&) = delete;  // the emulator callback holds `this`; factories rely on elision

  bool screen_has(int row, std::string_view text, milliseconds timeout = patience) {
    return pty->wait_until([&] { return vt.row_text(row).find(text) != std::string::npos; }, timeout);
  }
  bool ready() { return screen_has(22, "Key: ----"); }
  bool output_has(std::string_view text) { return pty->wait_for_text(text, patience); }
  // The code the demo shows for the last key.
  bool key_shown(const std::string& hex) { return screen_has(22, "Key: " + hex); }
};

TEST(TerminalE2E, DrawsCp437AndPcColoursOnTheAlternateScreen) {
  DemoRun r({KITDEMO_PATH});
  ASSERT_TRUE(r.ready()) << r.vt.text();
  EXPECT_TRUE(r.vt.alt_screen());
  // Row 19: "╓──╖ ║░▒▓█║ ╙──╜ é¢ß°" in 0x17.
  EXPECT_TRUE(r.vt.row_text(19).starts_with(
      "\u2591\u2591\u2553\u2500\u2500\u2556 \u2551\u2591\u2592\u2593\u2588\u2551 \u2559\u2500\u2500\u255c "
      "\u00e9\u00a2\u00df\u00b0\u2591"))
      << r.vt.row_text(19);
  CellView box = r.vt.cell(19, 2);
  EXPECT_EQ(box.fg, (Colour{Colour::indexed, 7}));
  EXPECT_EQ(box.bg, (Colour{Colour::indexed, 4}));
  // The attribute grid: background by row from 2, foreground by column 2 + 3 * fg.
  struct Expect {
    int attr;
    int fg, bg;
    bool blink;
  };
  for (Expect e : {Expect{0x1F, 15, 4, false}, Expect{0x30, 0, 6, false}, Expect{0x4E, 11, 1, false},
                   Expect{0x08, 8, 0, false}, Expect{0x62, 2, 3, false}, Expect{0x95, 5, 4, true},
                   Expect{0xF7, 7, 7, true}}) {
    CellView c = r.vt.cell(2 + (e.attr >> 4), 2 + 3 * (e.attr & 15));
    EXPECT_EQ(c.fg, (Colour{Colour::indexed, static_cast<std::uint8_t>(e.fg)})) << std::hex << e.attr;
    EXPECT_EQ(c.bg, (Colour{Colour::indexed, static_cast<std::uint8_t>(e.bg)})) << std::hex << e.attr;
    EXPECT_EQ(c.blink, e.blink) << std::hex << e.attr;
    EXPECT_FALSE(c.bold) << std::hex << e.attr;
  }
  EXPECT_TRUE(
      r.pty->wait_until([&] { return r.vt.cursor_row() == 22 && r.vt.cursor_col() == 12; }, patience));
  EXPECT_TRUE(r.vt.cursor_visible());
}

TEST(TerminalE2E, BrightIsBoldOnEightColoursAndMonochromeIsReverseVideo) {
  DemoRun eight({KITDEMO_PATH}, "xterm");
  ASSERT_TRUE(eight.ready());
  CellView c = eight.vt.cell(2 + 1, 2 + 3 * 15);  // 0x1F
  EXPECT_EQ(c.fg, (Colour{Colour::indexed, 7}));
  EXPECT_EQ(c.bg, (Colour{Colour::indexed, 4}));
  EXPECT_TRUE(c.bold);

  DemoRun mono({KITDEMO_PATH}, "vt220");
  ASSERT_TRUE(mono.ready());
  EXPECT_TRUE(mono.vt.cell(2 + 7, 2 + 3 * 0).reverse);   // 0x70
  EXPECT_FALSE(mono.vt.cell(2 + 0, 2 + 3 * 7).reverse);  // 0x07
  EXPECT_TRUE(mono.vt.cell(2 + 0, 2 + 3 * 15).bold);     // 0x0F
  EXPECT_EQ(mono.vt.cell(2 + 7, 2).bg, Colour{});        // no colour at all
}

TEST(TerminalE2E, EveryTerminalsKeySequenceArrivesAsItsCode) {
  DemoRun r({KITDEMO_PATH});
  ASSERT_TRUE(r.ready());
  struct Sent {
    const char* bytes;
    const char* code;
  };
  const Sent keys[] = {
      {"\x1bOQ", "3C00"},  {"\x1b[12~", "3C00"},  {"\x1b[[B", "3C00"},  {"\x1b[1;2Q", "5500"},
      {"\x1b[Z", "0F00"},  {"\x1b[1;5H", "7700"}, {"\x1b[7^", "7700"},  {"\x1b[1;5F", "7500"},
      {"\x1b[2~", "5200"}, {"\x1b[3~", "5300"},   {"\x1bOA", "4800"},   {"\x1b[D", "4B00"},
      {"\r", "1C0D"},      {"\n", "1C0A"},        {"\x7f", "0E08"},     {"\x08", "0E08"},
      {"\t", "0F09"},      {"\x1bOq", "0031"},    {"\xc3\xa9", "0082"}, {"\x1b[99~7", "0037"},
      {"\x1bx", "2D00"},   {"\x1b[1;3Q", "6900"},
  };
  for (const Sent& k : keys) {
    r.pty->send(k.bytes);
    EXPECT_TRUE(r.key_shown(k.code)) << "sent " << k.bytes + (k.bytes[0] == 0x1b) << ": "
                                     << r.vt.row_text(22);
    r.pty->send("z");  // between two keys of the same code
    ASSERT_TRUE(r.key_shown("007A"));
  }
  // None of them was taken for Esc: the demo would have ended.
  EXPECT_FALSE(r.pty->wait_exit(0ms));
}

TEST(TerminalE2E, LoneEscEndsTheRunAndGivesTheTerminalBack) {
  DemoRun r = DemoRun::in_shell(
      "stty -a; echo ===; \"$DEMO\" --message 'Could not find it!' --exit 1; echo \"status=$?\"; echo ===; "
      "stty -a");
  ASSERT_TRUE(r.ready());
  r.pty->send("i");  // the insert cursor, so that its shape has something to be reset from
  ASSERT_TRUE(r.pty->wait_until([&] { return r.vt.cursor_shape() == CursorShape::block; }, patience));
  r.pty->send("\x1b");
  ASSERT_TRUE(r.output_has("status=1")) << r.vt.text();
  ASSERT_TRUE(r.pty->wait_exit(patience));
  const std::string& out = r.pty->output();
  auto first = out.find("===");
  auto last = out.rfind("===");
  std::string before = out.substr(0, first);
  std::string after = out.substr(last + 3);
  EXPECT_NE(before.find("icanon"), std::string::npos);
  EXPECT_EQ(after.substr(after.find_first_not_of("\r\n")), before) << "termios not restored";
  EXPECT_FALSE(r.vt.alt_screen());
  EXPECT_TRUE(r.vt.cursor_visible());
  EXPECT_NE(r.vt.text().find("Could not find it!"), std::string::npos) << r.vt.text();
  // The message lacks a line end: one follows, so that the shell's next output starts a line.
  EXPECT_NE(out.find("Could not find it!\r\nstatus=1"), std::string::npos) << out;
  // Keypad and cursor keys back in normal mode after the application mode the demo set.
  EXPECT_GT(out.rfind("\x1b[?1l"), out.rfind("\x1b[?1h"));
  EXPECT_GT(out.rfind("\x1b>"), out.rfind("\x1b="));
  EXPECT_GT(out.rfind("\x1b[2 q"), out.rfind("\x1b[1 q")) << "cursor shape not reset";
}

TEST(TerminalE2E, BellSoundsAtOnceAndRedirectedOutputGetsTheBytes) {
  DemoRun r({KITDEMO_PATH});
  ASSERT_TRUE(r.ready());
  r.pty->send("b");
  EXPECT_TRUE(r.pty->wait_until([&] { return r.vt.bells() == 1; }, patience));
  EXPECT_TRUE(r.vt.alt_screen());

  ScratchDir dir;
  const std::string file = (dir / "out.txt").string();
  DemoRun redirected = DemoRun::in_shell("\"$DEMO\" --message '\nMemory allocation error\n' --exit 1 >" +
                                         file + "; echo \"status=$?\"");
  ASSERT_TRUE(redirected.ready());
  redirected.pty->send("b");
  redirected.pty->send("\x1b");
  ASSERT_TRUE(redirected.output_has("status=1"));
  EXPECT_EQ(read_file(file), "\a\nMemory allocation error\n");  // and no screen output at all
}

TEST(TerminalE2E, CursorShapesFollowTheScreen) {
  DemoRun r({KITDEMO_PATH});
  ASSERT_TRUE(r.ready());
  auto shape_is = [&](CursorShape s) {
    return r.pty->wait_until([&] { return r.vt.cursor_shape() == s; }, patience);
  };
  EXPECT_TRUE(shape_is(CursorShape::underline));
  r.pty->send("i");
  EXPECT_TRUE(shape_is(CursorShape::block));
  r.pty->send("h");
  EXPECT_TRUE(r.pty->wait_until([&] { return !r.vt.cursor_visible(); }, patience));
  r.pty->send("hi");
  EXPECT_TRUE(shape_is(CursorShape::underline));
  EXPECT_TRUE(r.vt.cursor_visible());
}

TEST(TerminalE2E, TooSmallTerminalShowsNoticeUntilItGrowsAndEscLeaves) {
  DemoRun r = DemoRun::in_shell("\"$DEMO\"; echo \"status=$?\"");
  r.vt.resize(20, 70);
  r.pty->resize(20, 70);
  EXPECT_TRUE(r.screen_has(0, "80 x 24")) << r.vt.text();
  EXPECT_NE(r.vt.text().find("Ctrl-C ends the program"), std::string::npos) << r.vt.text();
  r.vt.resize(25, 80);
  r.pty->resize(25, 80);
  ASSERT_TRUE(r.ready()) << r.vt.text();
  EXPECT_EQ(r.vt.char_at(19, 2), U'\u2553');
  r.vt.resize(24, 79);
  r.pty->resize(24, 79);
  ASSERT_TRUE(r.screen_has(0, "(it is 79 x 24 now)")) << r.vt.text();
  r.pty->send("b");  // a key typed at the notice does not reach the hidden screen
  r.pty->drain_for(200ms);
  EXPECT_EQ(r.vt.bells(), 0);
  r.pty->send("\x1b");
  EXPECT_TRUE(r.output_has("status=0")) << r.vt.text();
  EXPECT_FALSE(r.vt.alt_screen());
  EXPECT_TRUE(r.vt.cursor_visible());
}

TEST(TerminalE2E, LargerTerminalShowsTheScreenCentredAndRecentresOnResize) {
  struct Size {
    int rows, cols, top, left;
  };
  DemoRun r({KITDEMO_PATH}, "xterm-256color", 30, 100);
  for (Size z : {Size{30, 100, 2, 10}, Size{27, 91, 1, 5}, Size{24, 80, 0, 0}, Size{40, 130, 7, 25}}) {
    r.vt.resize(z.rows, z.cols);
    r.pty->resize(z.rows, z.cols);
    ASSERT_TRUE(r.pty->wait_until([&] { return r.vt.char_at(z.top + 22, z.left + 2) == U'K'; }, patience))
        << z.cols << " x " << z.rows << "\n"
        << r.vt.text();
    EXPECT_EQ(r.vt.char_at(z.top + 19, z.left + 2), U'\u2553') << z.cols << " x " << z.rows;
    EXPECT_EQ(r.vt.cell(z.top + 2 + 1, z.left + 2 + 3 * 15).bg, (Colour{Colour::indexed, 4}));
    EXPECT_TRUE(r.pty->wait_until(
        [&] { return r.vt.cursor_row() == z.top + 22 && r.vt.cursor_col() == z.left + 12; }, patience));
    // The margin all round: blank in the terminal's own colours.
    for (auto [row, col] : {std::pair{0, 0}, std::pair{z.rows - 1, z.cols - 1}, std::pair{z.top + 10, 0},
                            std::pair{z.top + 10, z.cols - 1}, std::pair{z.rows - 1, z.cols / 2}}) {
      if (z.left == 0 && z.top == 0) break;
      CellView c = r.vt.cell(row, col);
      EXPECT_TRUE(c.ch == U' ' && c.bg == Colour{} && c.fg == Colour{})
          << z.cols << " x " << z.rows << " margin " << row << ", " << col;
    }
  }
}

// Where the output holds a byte outside text and the entry's strings (pad characters, NUL, apart):
// its offset and what follows, or "" when there is none.
std::string first_foreign_bytes(const std::string& out, const std::set<std::string>& known) {
  std::size_t longest = 0;
  for (const std::string& k : known) longest = std::max(longest, k.size());
  for (std::size_t i = 0; i < out.size();) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c == 0 || (c >= 0x20 && c != 0x7f)) {  // padding or text (UTF-8 included)
      ++i;
      continue;
    }
    std::size_t match = 0;
    for (std::size_t n = std::min(longest, out.size() - i); n > 0 && !match; --n)
      if (known.contains(out.substr(i, n))) match = n;
    if (!match) {
      std::string shown;
      for (char ch : out.substr(i, 16)) shown += ch == '\x1b' ? std::string("\\E") : std::string(1, ch);
      return "at " + std::to_string(i) + ": " + shown;
    }
    i += match;
  }
  return "";
}

TEST(TerminalE2E, EachTerminalTypeGetsOnlyTheStringsItsEntryDefines) {
  // A run with everything the platform sends: the screen, cursor shapes, a bell, a resize to a centred
  // screen, the notice and the way back out.
  for (const char* term : {"xterm-256color", "screen", "linux", "vt100", "xterm-mono"}) {
    DemoRun r({KITDEMO_PATH}, term);
    ASSERT_TRUE(r.ready()) << term;
    for (const char* key : {"i", "h", "h", "b"}) r.pty->send(key);
    r.pty->drain_for(200ms);
    r.vt.resize(30, 100);
    r.pty->resize(30, 100);
    ASSERT_TRUE(r.pty->wait_until([&] { return r.vt.char_at(2 + 22, 10 + 2) == U'K'; }, patience)) << term;
    r.pty->resize(20, 70);
    ASSERT_TRUE(r.output_has("Please enlarge")) << term;
    r.pty->resize(25, 80);
    r.pty->drain_for(200ms);
    r.pty->send("\x1b");
    ASSERT_TRUE(r.pty->wait_exit(patience)) << term;
    const std::string& out = r.pty->output();
    EXPECT_EQ(out.find("$<"), std::string::npos) << term;
    std::set<std::string> known = entry_strings(term, 30, 100);
    ASSERT_FALSE(known.empty()) << term;
    EXPECT_EQ(first_foreign_bytes(out, known), "") << term;
  }
}

TEST(TerminalE2E, UnknownTerminalTypeIsRefusedWithTheTerminalUntouched) {
  DemoRun r = DemoRun::in_shell("stty -a; echo ===; \"$DEMO\"; echo \"status=$?\"; echo ===; stty -a",
                                "no-such-terminal");
  ASSERT_TRUE(r.output_has("status=1"));
  ASSERT_TRUE(r.pty->wait_exit(patience));
  const std::string& out = r.pty->output();
  EXPECT_NE(out.find("unknown terminal type \"no-such-terminal\""), std::string::npos) << out;
  std::string before = out.substr(0, out.find("==="));
  std::string after = out.substr(out.rfind("===") + 3);
  EXPECT_EQ(after.substr(after.find_first_not_of("\r\n")), before);
  EXPECT_EQ(out.find("\x1b["), std::string::npos);  // not a single control sequence
}

// The pid of the shell's one child, the demo.
pid_t child_of(pid_t shell) {
  std::ifstream in("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

TEST(TerminalE2E, SignalsEndTheRunWithinASecondAndTheTerminalComesBack) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV}) {
    DemoRun r = DemoRun::in_shell("stty -a; echo ===; \"$DEMO\"; echo \"status=$?\"; echo ===; stty -a");
    ASSERT_TRUE(r.ready());
    pid_t demo = child_of(r.pty->pid());
    ASSERT_GT(demo, 0);
    auto sent = Clock::now();
    ::kill(demo, sig);
    ASSERT_TRUE(r.output_has("status=" + std::to_string(128 + sig))) << sig << r.pty->output().substr(0, 200);
    EXPECT_LT(Clock::now() - sent, 1s) << sig;
    ASSERT_TRUE(r.pty->wait_exit(patience));
    const std::string& out = r.pty->output();
    std::string before = out.substr(0, out.find("==="));
    std::string after = out.substr(out.rfind("===") + 3);
    EXPECT_EQ(after.substr(after.find_first_not_of("\r\n")), before) << "termios after signal " << sig;
    EXPECT_FALSE(r.vt.alt_screen()) << sig;
    EXPECT_TRUE(r.vt.cursor_visible()) << sig;
  }
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  in >> ns;
  return static_cast<double>(ns) / 1e9;
}

TEST(TerminalE2E, ProgramThatWillNotLeaveIsEndedWithoutSpinning) {
  // Left alone it is ended by the signal after 3 seconds; a second signal ends it at once.
  for (bool second_signal : {false, true}) {
    DemoRun r =
        DemoRun::in_shell("stty -a; echo ===; \"$DEMO\" --ignore-esc; echo \"status=$?\"; echo ===; stty -a");
    ASSERT_TRUE(r.ready());
    pid_t demo = child_of(r.pty->pid());
    ASSERT_GT(demo, 0);
    auto sent = Clock::now();
    ::kill(demo, SIGTERM);
    r.pty->drain_for(1000ms);
    double cpu = cpu_seconds(demo);
    r.pty->drain_for(500ms);
    EXPECT_LT(cpu_seconds(demo) - cpu, 0.1) << "spins while it is being walked out";
    if (second_signal) ::kill(demo, SIGTERM);
    ASSERT_TRUE(r.output_has("status=143"));
    auto took = Clock::now() - sent;
    // Ended near the 3 seconds (or at once on the second signal), not left running: the margin
    // is for a loaded machine under the sanitizers, where the run and the polling here are slow.
    EXPECT_LT(took, second_signal ? 3000ms : 5000ms);
    if (!second_signal) {
      EXPECT_GE(took, 2900ms);
    }
    ASSERT_TRUE(r.pty->wait_exit(patience));
    const std::string& out = r.pty->output();
    std::string before = out.substr(0, out.find("==="));
    std::string after = out.substr(out.rfind("===") + 3);
    EXPECT_EQ(after.substr(after.find_first_not_of("\r\n")), before);
    EXPECT_FALSE(r.vt.alt_screen());
  }
}

TEST(TerminalE2E, ClosingTheTerminalEndsTheRunWithinASecond) {
  // With SIGHUP the hangup ends it; with SIGHUP ignored (nohup) the lost input does.
  struct Case {
    std::vector<std::string> argv;
    ExitStatus expected;
  };
  for (const Case& c : {Case{{KITDEMO_PATH}, {false, 0, SIGHUP}},
                        Case{{"/bin/sh", "-c", "trap '' HUP; exec " + quoted(KITDEMO_PATH)}, {true, 0, 0}}}) {
    DemoRun r(c.argv);
    ASSERT_TRUE(r.ready());
    auto closed = Clock::now();
    r.pty->close_master();
    auto status = r.pty->wait_exit(patience);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, c.expected) << describe(*status);
    EXPECT_LT(Clock::now() - closed, 1s);
  }
}

// "Frames: 20 in 312 ms" and the like, on row 24.
long timed_ms(DemoRun& r, const char* what) {
  std::string row;
  r.pty->wait_until([&] { return (row = r.vt.row_text(24)).find(what) != std::string::npos; }, patience);
  long ms = -1;
  auto at = row.find(" in ");
  if (at != std::string::npos) ms = std::stol(row.substr(at + 4));
  return ms;
}

constexpr double tick_ms = 65536.0 * 1000 / 1193182;

TEST(TerminalE2E, FramesPauseAbout15MsAndSilentTonesKeepTheirTime) {
  DemoRun r({KITDEMO_PATH});
  ASSERT_TRUE(r.ready());
  r.pty->send("f");
  long frames = timed_ms(r, "Frames: 20");
  EXPECT_GE(frames, 20 * 15);
  EXPECT_LE(frames, 20 * 15 + 200);
  // 18 tones of one tick each: one tick apart once the first has met the clock; silenced by the
  // environment, they keep their time.
  DemoRun silenced = DemoRun::in_shell("TARIVON_SOUND=off exec \"$DEMO\"");
  ASSERT_TRUE(silenced.ready());
  for (DemoRun* run : {&r, &silenced}) {
    run->pty->send("T");
    long tones = timed_ms(*run, "Tones: 18");
    // A tick is 65536 / 1193182 s (54.93 ms, not 1000 / 18.2); the demo shows whole milliseconds,
    // cut down, so 17 ticks can read as 933.
    EXPECT_GE(tones, 17 * tick_ms - 1);
    EXPECT_LE(tones, 18 * tick_ms + 150);
  }
}

TEST(TerminalE2E, IdleClockCostsFewBytes) {
  DemoRun r({KITDEMO_PATH});
  ASSERT_TRUE(r.ready());
  r.pty->drain_for(300ms);
  std::size_t bytes = r.pty->drain_for(3000ms);
  EXPECT_LE(bytes, 3 * 32u);
  EXPECT_GT(bytes, 0u);  // the clock did run
}

}  // namespace
}  // namespace test
