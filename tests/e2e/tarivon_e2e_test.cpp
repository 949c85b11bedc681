// tarivon itself in a pseudo-terminal: lookups with one and three windows, the notice, the Compute
// line and the exit, read back from a terminal emulator with their colours.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"

namespace test {
namespace {

using namespace std::chrono_literals;

const milliseconds patience = 5000ms;  // generous for loaded machines; a pass never waits for it

const Colour grey{Colour::indexed, 7};
const Colour blue{Colour::indexed, 4};  // PC blue is ANSI 4
const Colour red{Colour::indexed, 1};   // PC red is ANSI 1
const Colour cyan{Colour::indexed, 6};

// A small configuration: every band at 25/10, 20/8, 15/5 cents except B at 30/12, 24/10, 18/6.
void write_fixture(const ScratchDir& dir) {
  const test::BandRates usual = {{"25", "20", "15"}, {"10", "8", "5"}};
  const test::BandRates b = {{"30", "24", "18"}, {"12", "10", "6"}};
  dir.write("TARIVON.CFG",
            test::config_text({"AC312.TVF", "AC708.TVF", "AC815.TVF"}, {usual, b, usual, usual}));
  dir.write("AC312.TVF", disk_record("KESTREL PARK", "344", 'B') + disk_record("HALDEN CROSS", "566", 'B'));
  dir.write("AC708.TVF", disk_record("ORVELLE", "566", 'C'));
  dir.write("AC815.TVF", disk_record("LOW TARRING", "566", '*'));
}

struct TarivonRun {
  VtermScreen vt;
  std::unique_ptr<PtySession> pty;

  // `adjust` changes the options: other arguments, more of the environment.
  explicit TarivonRun(const std::filesystem::path& dir, int rows = 25, int cols = 80,
                      const std::function<void(PtyOptions&)>& adjust = {})
      : vt(rows, cols) {
    PtyOptions o;
    o.rows = rows;
    o.cols = cols;
    o.argv = {TARIVON_PATH};
    o.env = {"TERM=xterm-256color",
             "PATH=/nonexistent",
             "LINES",
             "COLUMNS",
             "LANG",
             "LC_ALL",
             "LC_CTYPE",
             "NO_COLOR",
             "TARIVON_SOUND",
             "TARIVON_CFG",
             "XDG_CONFIG_HOME=/nonexistent"};  // no configuration of the user's
    o.cwd = dir.string();
    if (adjust) adjust(o);
    pty = std::make_unique<PtySession>(o);
    pty->on_output = [this](std::string_view bytes) { vt.feed(bytes); };
  }
  TarivonRun(const std::filesystem::path& dir, const std::function<void(PtyOptions&)>& adjust)
      : TarivonRun(dir, 25, 80, adjust) {}
  bool row_has(int row, std::string_view text) {
    return pty->wait_until([&] { return vt.row_text(row).find(text) != std::string::npos; }, patience);
  }
  bool row_lacks(int row, std::string_view text) {
    return pty->wait_until([&] { return vt.row_text(row).find(text) == std::string::npos; }, patience);
  }
  // F2 and a lookup of 344, then in the Compute form `first` and 1 hour and 5 minutes: the Compute
  // line under the cost table.
  void compute_an_hour_and_five(std::string_view first = "") {
    pty->send("\x1bOQ");
    ASSERT_TRUE(row_has(2, "┤ Compute ├")) << vt.text();
    pty->send("344\r");
    ASSERT_TRUE(row_has(3, "Hours:")) << vt.text();
    if (!first.empty()) {
      pty->send(first);
      pty->drain_for(std::chrono::milliseconds(60));  // past the Esc wait
    }
    pty->send("1\r5\r");
    ASSERT_TRUE(row_has(19, "$7.98   $6.64   $4.02")) << vt.text();
  }
  // Esc leaves the form, Esc at the prompt ends the program, with exit code 0.
  void leave_form_and_end() {
    pty->send("\x1b");
    pty->drain_for(std::chrono::milliseconds(100));
    pty->send("\x1b");
    const std::optional<ExitStatus> status = pty->wait_exit(patience);
    ASSERT_TRUE(status) << vt.text();
    EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
  }
  // Past the splash and the database window, at the prefix prompt.
  void to_prompt() {
    ASSERT_TRUE(row_has(18, "Veltrania")) << vt.text();
    pty->send(" ");
    ASSERT_TRUE(row_has(2, "Current Databases")) << vt.text();
    pty->send(" ");
    ASSERT_TRUE(row_lacks(2, "Current Databases")) << vt.text();
    ASSERT_TRUE(row_has(3, "Enter Prefix:")) << vt.text();
  }
};

TEST(TarivonE2E, LookupsNoticeComputeLineAndExit) {
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path());
  r.to_prompt();
  EXPECT_TRUE(r.vt.alt_screen());
  EXPECT_EQ(r.vt.cell(0, 1).bg, cyan);

  // One window, at the centre, in grey on blue.
  r.pty->send("344\r");
  ASSERT_TRUE(r.row_has(7, "┤ A.C. 312 ├")) << r.vt.text();
  ASSERT_TRUE(r.row_has(18, "60: $7.38   $6.14   $3.72")) << r.vt.text();
  EXPECT_TRUE(r.vt.row_text(11).find("City: KESTREL PARK") != std::string::npos);
  EXPECT_EQ(r.vt.cell(9, 40).fg, grey);
  EXPECT_EQ(r.vt.cell(9, 40).bg, blue);

  // Three windows: 708 left, 312 right, 815 centre on top.
  r.pty->send("566\r");
  ASSERT_TRUE(r.row_has(7, "┤ A.C. 815 ├")) << r.vt.text();
  ASSERT_TRUE(r.row_has(18, "$6.15")) << r.vt.text();
  const std::string top = r.vt.row_text(7);
  EXPECT_LT(top.find("A.C. 708"), top.find("A.C. 815"));
  EXPECT_LT(top.find("A.C. 815"), top.find("A.C. 312"));

  // The notice in grey on red, gone after a key.
  r.pty->send("677\r");
  ASSERT_TRUE(r.row_has(3, "Prefix not found!")) << r.vt.text();
  EXPECT_EQ(r.vt.cell(3, 60).bg, red);
  r.pty->send(" ");
  ASSERT_TRUE(r.row_lacks(3, "Prefix not found!")) << r.vt.text();

  r.compute_an_hour_and_five();
  // and the terminal is given back
  r.leave_form_and_end();
  EXPECT_FALSE(r.vt.alt_screen());
}

// Ctrl-Z and fg, again and again, with tarivon started by a parent that keeps running (a shell
// script, as make runs it): the parent stops at once and the shell takes the terminal back while
// tarivon is still giving it back. Every round the screen must come back and take a key.
class CtrlZUnderAParent : public ::testing::TestWithParam<const char*> {};

TEST_P(CtrlZUnderAParent, CtrlZAndFgAlwaysComeBack) {
  ScratchDir dir;
  write_fixture(dir);
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "needs bash for a shell with job control";
  const std::string parent = GetParam();
  if (parent == "make" && !std::filesystem::exists("/usr/bin/make")) GTEST_SKIP() << "needs make";
  dir.write("run.mk", std::string("run:\n\tcd . && ") + TARIVON_PATH + "\n\t@echo parent-goes-on\n");
  TarivonRun r(dir.path(), [](PtyOptions& o) {
    o.argv = {"/bin/bash", "--norc", "--noprofile", "-i"};
    o.env.push_back("PS1=READY> ");
    o.env.push_back("PATH=/usr/bin:/bin");
  });
  ASSERT_TRUE(r.pty->wait_for_text("READY> ", patience)) << r.pty->output();
  if (parent == "make")
    r.pty->send("make -s -f run.mk\r");
  else
    r.pty->send(std::string("sh -c '") + TARIVON_PATH + "; echo parent-goes-on'\r");
  r.to_prompt();
  const auto since = [&](std::size_t mark, std::string_view text) {
    return r.pty->output().find(text, mark) != std::string::npos;
  };
  constexpr int rounds = 100;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::size_t mark = r.pty->output().size();
    r.pty->send("\x1a");
    ASSERT_TRUE(r.pty->wait_until([&] { return since(mark, "READY> ") && !r.vt.alt_screen(); }, patience))
        << r.pty->output().substr(mark);
    mark = r.pty->output().size();
    r.pty->send("fg\r");
    ASSERT_TRUE(
        r.pty->wait_until([&] { return since(mark, "Enter Prefix:") && r.vt.alt_screen(); }, patience))
        << "not redrawn: " << r.pty->output().substr(mark);
    r.pty->send("3");  // and it takes a key
    ASSERT_TRUE(r.row_has(3, "Enter Prefix:  3")) << r.vt.text();
    // Taken over and drawn once: the continue that ended the stop is not seen again as one from outside.
    const std::string since_fg = r.pty->output().substr(mark);
    std::size_t take_overs = 0;
    for (std::size_t at = since_fg.find("\x1b[?1049h"); at != std::string::npos;
         at = since_fg.find("\x1b[?1049h", at + 1))
      ++take_overs;
    ASSERT_EQ(take_overs, 1u) << since_fg;
    r.pty->send("\x7f");
    ASSERT_TRUE(r.row_lacks(3, "Enter Prefix:  3")) << r.vt.text();
  }
  const std::size_t mark = r.pty->output().size();
  r.pty->send("\x1b");
  ASSERT_TRUE(r.pty->wait_until([&] { return since(mark, "parent-goes-on"); }, patience));
  r.pty->send("exit\r");
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status) << r.pty->output().substr(r.pty->output().size() - 300);
}

INSTANTIATE_TEST_SUITE_P(Parents, CtrlZUnderAParent, ::testing::Values("make", "sh"),
                         [](const auto& info) { return std::string(info.param); });

// Under a locale of ISO 8859-1 the terminal is no UTF-8 one: the boxes come through its own
// line-drawing set, the letters in Latin-1, and not one UTF-8 sequence reaches it. xterm switches
// into that set by designating it; screen, tmux and the VT100 shift into a second set, which is the
// line-drawing one only once the terminal has been told so (the entry's enacs).
struct LineDrawingTerminal {
  const char* term;
  const char* smacs;
  friend std::ostream& operator<<(std::ostream& os, const LineDrawingTerminal& t) { return os << t.term; }
};

class Latin1Locale : public ::testing::TestWithParam<LineDrawingTerminal> {};

TEST_P(Latin1Locale, GetsTheTerminalsOwnBoxesAndNoUtf8) {
  ScratchDir dir;
  write_fixture(dir);
  dir.write("AC312.TVF", disk_record("KESTREL PARK", "344", 'B') + disk_record("M\x90LAN", "345", 'B'));
  ScratchDir locales;
  const std::string make_locale =
      "localedef -i en_US -f ISO-8859-1 " + (locales / "en_US.ISO-8859-1").string() + " >/dev/null 2>&1";
  if (std::system(make_locale.c_str()) != 0)
    GTEST_SKIP() << "localedef cannot make an ISO 8859-1 locale (the locales package is needed)";
  TarivonRun r(dir.path(), [&](PtyOptions& o) {
    o.env.push_back("LOCPATH=" + locales.path().string());
    o.env.push_back("LANG=en_US.ISO-8859-1");
    o.env.push_back(std::string("TERM=") + GetParam().term);  // the later entry wins
  });
  r.vt.set_utf8(false);
  r.to_prompt();
  r.pty->send("345\r");
  // The emulator shows the line-drawing set as the boxes (and the shade as its checkerboard); the
  // letter it cannot show, so that one is looked for in the bytes.
  ASSERT_TRUE(r.row_has(7, "┤ A.C. 312 ├")) << r.vt.text();
  ASSERT_TRUE(r.row_has(11, "City: M")) << r.vt.text();
  EXPECT_NE(r.vt.row_text(1).find("▒▒▒"), std::string::npos) << r.vt.text();
  // The set has single lines only: the window's double sides show as single ones.
  EXPECT_NE(r.vt.row_text(3).find("│ Enter Prefix:"), std::string::npos) << r.vt.text();
  r.pty->send("\x1b");
  ASSERT_TRUE(r.pty->wait_exit(patience));

  const std::string& out = r.pty->output();
  EXPECT_NE(out.find(GetParam().smacs), std::string::npos);
  EXPECT_NE(out.find("M\xc9LAN"), std::string::npos);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    const auto lead = static_cast<unsigned char>(out[i]), next = static_cast<unsigned char>(out[i + 1]);
    ASSERT_FALSE(lead >= 0xC2 && lead <= 0xF4 && (next & 0xC0) == 0x80)
        << "UTF-8 at byte " << i << " of " << out.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, Latin1Locale,
                         ::testing::Values(LineDrawingTerminal{"xterm-256color", "\x1b(0"},
                                           LineDrawingTerminal{"screen", "\x0e"},
                                           LineDrawingTerminal{"tmux-256color", "\x0e"},
                                           LineDrawingTerminal{"vt100", "\x0e"}),
                         [](const auto& info) {
                           std::string name = info.param.term;
                           std::erase(name, '-');
                           return name;
                         });

// A terminal sends Alt-x as ESC then x at once: a chord the prompt and the Compute form ignore, as
// on the PC, never the Esc that would end the program; F2 with Shift, Ctrl or Alt is not F2. Each
// chord goes in one write, as a terminal sends it.
TEST(TarivonE2E, AltChordsAndModifiedF2AreIgnoredAtThePromptAndInTheForm) {
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path());
  r.to_prompt();
  for (std::string_view chord : {"\x1bx",
                                 "\x1b"
                                 "1",
                                 "\x1b[1;2Q", "\x1b[1;5Q", "\x1b[1;3Q", "\x1bx"}) {
    r.pty->send(chord);
    r.pty->drain_for(60ms);  // past the Esc wait
  }
  EXPECT_FALSE(r.pty->wait_exit(0ms)) << r.vt.text();
  EXPECT_EQ(r.vt.row_text(2).find("┤ Compute ├"), std::string::npos) << r.vt.text();
  r.pty->send("344\r");
  ASSERT_TRUE(r.row_has(7, "┤ A.C. 312 ├")) << r.vt.text();

  r.compute_an_hour_and_five("\x1bh");  // Alt-h in the Hours field
  r.leave_form_and_end();
}

// Keys typed while the program is busy (an animation, a tone, a search) reach the terminal before a
// timed wait begins: the wait discards them and keeps its window up for its time. Each key goes in a
// write of its own, a few milliseconds after the one before.
TEST(TarivonE2E, KeysTypedBeforeATimedWaitAreDiscarded) {
  ScratchDir dir;
  write_fixture(dir);
  // A million records in front of 708's one, so that a search for a prefix it lacks takes tens of
  // milliseconds: the key typed after its Enter surely comes while the program is busy.
  std::string filler;
  const std::string one = disk_record("FILLER", "999", 'C');
  filler.reserve(one.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) filler += one;
  dir.write("AC708.TVF", filler + disk_record("ORVELLE", "566", 'C'));
  TarivonRun r(dir.path());

  // Two quick presses at the splash: the first ends it, the second comes while the database window
  // explodes and must not close it.
  ASSERT_TRUE(r.row_has(18, "Veltrania")) << r.vt.text();
  r.pty->send(" ");
  std::this_thread::sleep_for(5ms);
  r.pty->send(" ");
  r.pty->drain_for(1000ms);
  EXPECT_NE(r.vt.row_text(2).find("Current Databases"), std::string::npos) << r.vt.text();
  r.pty->send(" ");
  ASSERT_TRUE(r.row_has(3, "Enter Prefix:")) << r.vt.text();

  struct Case {
    const char* name;
    std::string_view key;  // typed 5 ms after the Enter of a prefix that is not found
  };
  for (const Case& c : {Case{"a space", " "}, Case{"F2", "\x1bOQ"}}) {
    SCOPED_TRACE(c.name);
    r.pty->send("677\r");
    std::this_thread::sleep_for(5ms);
    r.pty->send(c.key);
    r.pty->drain_for(1000ms);
    EXPECT_NE(r.vt.row_text(3).find("Prefix not found!"), std::string::npos) << r.vt.text();
    EXPECT_EQ(r.vt.row_text(2).find("┤ Compute ├"), std::string::npos) << r.vt.text();
    r.pty->send(" ");  // a key typed during the wait still ends it
    ASSERT_TRUE(r.row_lacks(3, "Prefix not found!")) << r.vt.text();
    ASSERT_TRUE(r.row_has(3, "Enter Prefix:")) << r.vt.text();
  }

  r.pty->send("\x1b");
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status) << r.vt.text();
  EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
}

// The clock at the prompt: each second shown as it begins (within a tick or so, the program waking
// for it alone), none skipped, none shown early.
TEST(TarivonE2E, ClockShowsEachSecondAsItBegins) {
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path());
  r.to_prompt();
  auto shown = [&] { return r.vt.row_text(0).substr(52, 8); };
  std::string last = shown();
  std::vector<long long> seconds_shown;  // since the epoch
  for (int change = 0; change < 4; ++change) {
    ASSERT_TRUE(r.pty->wait_until([&] { return shown() != last; }, 1500ms)) << "no change after " << last;
    const auto seen = std::chrono::system_clock::now().time_since_epoch();
    last = shown();
    const long long second = std::chrono::duration_cast<std::chrono::seconds>(seen).count();
    const auto into_it = seen - std::chrono::seconds(second);
    std::time_t as_time = static_cast<std::time_t>(second);
    std::tm local{};
    localtime_r(&as_time, &local);
    char expected[16];
    std::strftime(expected, sizeof expected, "%H:%M:%S", &local);
    EXPECT_EQ(last, expected);
    EXPECT_LT(into_it, 400ms) << last << " shown late";
    seconds_shown.push_back(second);
  }
  for (std::size_t i = 1; i < seconds_shown.size(); ++i)
    EXPECT_EQ(seconds_shown[i], seconds_shown[i - 1] + 1);
}

TEST(TarivonE2E, TwentyFourRowsShowEverythingButRow23AndTheStatusBarLast) {
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun full(dir.path()), short_one(dir.path(), 24, 80);
  for (TarivonRun* r : {&full, &short_one}) {
    r->to_prompt();
    r->pty->send("566\r");
    ASSERT_TRUE(r->row_has(18, "$6.15")) << r->vt.text();
  }
  for (int row = 1; row < 23; ++row) EXPECT_EQ(short_one.vt.row_text(row), full.vt.row_text(row)) << row;
  EXPECT_EQ(short_one.vt.row_text(23), full.vt.row_text(24));
  EXPECT_NE(short_one.vt.row_text(23).find("Esc to Exit"), std::string::npos);
  EXPECT_EQ(short_one.vt.cell(23, 1).bg, cyan);
  EXPECT_EQ(short_one.vt.cell(23, 67).bg, red);
  short_one.pty->send("\x1b");
  const std::optional<ExitStatus> status = short_one.pty->wait_exit(patience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
  EXPECT_FALSE(short_one.vt.alt_screen());
}

TEST(TarivonE2E, TooSmallTerminalSaysHowToLeaveAndEscEndsTheProgram) {
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path(), 24, 79);
  ASSERT_TRUE(r.row_has(0, "80 x 24")) << r.vt.text();
  EXPECT_TRUE(r.row_has(0, "Esc or Ctrl-C ends")) << r.vt.text();
  r.pty->send("\x1b");
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status) << r.vt.text();
  EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
  EXPECT_FALSE(r.vt.alt_screen());
  EXPECT_TRUE(r.vt.cursor_visible());
}

TEST(TarivonE2E, MissingConfigurationSaysSoAndExits1) {
  ScratchDir dir;
  TarivonRun r(dir.path());
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (ExitStatus{true, 1, 0}));
  EXPECT_NE(r.pty->output().find("Could not find TARIVON.CFG configuration file!"), std::string::npos);
}

// The sample data that `make run` starts on.
TEST(TarivonE2E, StartsOnTheSampleData) {
  if (!std::filesystem::exists(std::filesystem::path(TARIVON_DATA_DIR) / "TARIVON.CFG"))
    GTEST_SKIP() << "no sample data";
  TarivonRun r(TARIVON_DATA_DIR);
  r.to_prompt();
  r.pty->send("214\r");  // held by all three
  ASSERT_TRUE(r.row_has(11, "SOUTH BRANTHOLM")) << r.vt.text();
  const std::string top = r.vt.row_text(7);
  EXPECT_LT(top.find("A.C. 708"), top.find("A.C. 815"));
  EXPECT_LT(top.find("A.C. 815"), top.find("A.C. 312"));
  r.pty->send("\x1b");
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
}

bool maps_hold(pid_t pid, std::string_view name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// The sound library costs the start time before the first screen, so it is loaded only for the first
// tone (the database window's opening), and not at all with the tones turned off.
TEST(TarivonE2E, SoundLibraryIsLoadedForTheFirstToneNotBefore) {
  void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  const bool can_sound = TARIVON_SOUND_BUILT && library != nullptr;
  if (library) dlclose(library);
  ScratchDir dir;
  write_fixture(dir);
  for (const bool off : {false, true}) {
    TarivonRun r(dir.path(), [&](PtyOptions& o) {
      if (off) o.env.emplace_back("TARIVON_SOUND=off");
    });
    ASSERT_TRUE(r.row_has(18, "Veltrania")) << r.vt.text();
    EXPECT_FALSE(maps_hold(r.pty->pid(), "libasound")) << "at the first screen";
    r.pty->send(" ");
    ASSERT_TRUE(r.row_has(2, "Current Databases")) << r.vt.text();
    EXPECT_EQ(maps_hold(r.pty->pid(), "libasound"), can_sound && !off) << (off ? "sound off" : "sound on");
  }
}

// --help and --version answer on standard output and exit 0 before any terminal is taken, also among
// the program's switches; a write that fails is an exit of 1.
TEST(TarivonE2E, HelpAndVersionPrintAndExit0) {
  struct Case {
    std::string args;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"--help", {"Usage: tarivon [-m] [-b] [-c]", "TARIVON.CFG", "PATH", "Exit status: 0"}},
      {"-m --help", {"Usage: tarivon"}},
      {"--version", {"tarivon 1."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    FILE* pipe = popen((std::string("'") + TARIVON_PATH + "' " + c.args + " </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (const std::string& text : c.shown) EXPECT_NE(out.find(text), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "terminal control in " << out;
  }
  EXPECT_NE(std::system((std::string("'") + TARIVON_PATH + "' --version >/dev/full 2>/dev/null").c_str()), 0);
}

// NO_COLOR set to something turns on the monochrome mapping as -m does; set empty it does nothing.
TEST(TarivonE2E, NoColorIsMonochromeAsTheSwitchIs) {
  ScratchDir dir;
  write_fixture(dir);
  auto status_bar = [&](std::vector<std::string> args, std::string env) {
    TarivonRun r(dir.path(), [&](PtyOptions& o) {
      o.argv.insert(o.argv.end(), args.begin(), args.end());
      if (!env.empty()) o.env.push_back(env);
    });
    EXPECT_TRUE(r.row_has(18, "Veltrania")) << r.vt.text();
    r.pty->send(" ");
    EXPECT_TRUE(r.row_has(2, "Current Databases")) << r.vt.text();
    const CellView cell = r.vt.cell(0, 1);
    r.pty->kill(SIGTERM);
    r.pty->wait_exit(patience);
    return cell;
  };
  const CellView colour = status_bar({}, "");
  const CellView mono = status_bar({"-m"}, "");
  EXPECT_EQ(colour.bg, cyan);
  EXPECT_NE(mono.bg, cyan);
  for (const char* env : {"NO_COLOR=1", "NO_COLOR=yes"}) {
    const CellView cell = status_bar({}, env);
    EXPECT_EQ(cell.bg, mono.bg) << env;
    EXPECT_EQ(cell.fg, mono.fg) << env;
    EXPECT_EQ(cell.reverse, mono.reverse) << env;
  }
  EXPECT_EQ(status_bar({}, "NO_COLOR=").bg, cyan);
}

// Ctrl-Z stops tarivon as any program: a job-control shell sees it stopped by SIGTSTP with the
// terminal given back, and `fg` continues it with the screen drawn again, ready for keys.
TEST(TarivonE2E, CtrlZSuspendsAndFgRedraws) {
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path(), [](PtyOptions& o) {
    o.argv = {"/bin/bash",
              "--norc",
              "--noprofile",
              "-mc",
              "\"$0\"; echo \"stopped with $?\"; fg; echo \"ended with $?\"",
              TARIVON_PATH};
  });
  r.to_prompt();
  r.pty->send("\x1a");
  ASSERT_TRUE(r.pty->wait_for_text("stopped with 148", patience)) << r.vt.text();  // 128 + SIGTSTP
  ASSERT_TRUE(r.row_has(3, "Enter Prefix:")) << r.vt.text();
  EXPECT_TRUE(r.vt.alt_screen());
  r.pty->send("344\r");
  ASSERT_TRUE(r.row_has(11, "City: KESTREL PARK")) << r.vt.text();
  r.pty->send("\x1b");
  EXPECT_TRUE(r.pty->wait_for_text("ended with 0", patience)) << r.vt.text();
  EXPECT_FALSE(r.vt.alt_screen());
}

// `kill %1` on the stopped program sends SIGTERM and then SIGCONT: it ends from where it stands, in
// the background, and leaves the terminal as the stop gave it back (the shell's modes, the shell's
// screen) rather than taking it again and stopping on that, for tty output, unended.
TEST(TarivonE2E, KilledWhileStoppedEndsLeavingTheShellsTerminal) {
  if (!std::filesystem::exists("/bin/bash")) GTEST_SKIP() << "needs bash for a shell with job control";
  ScratchDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path(), [](PtyOptions& o) {
    o.env.push_back("PATH=/usr/bin:/bin");  // for stty
    o.argv = {"/bin/bash",
              "--norc",
              "--noprofile",
              "-mc",
              "\"$0\"; echo \"stopped: $(jobs -p %1).\"; kill %1; read -r; stty -a",
              TARIVON_PATH};
  });
  r.to_prompt();
  r.pty->send("\x1a");
  ASSERT_TRUE(r.pty->wait_for_text("stopped: ", patience)) << r.vt.text();
  ASSERT_TRUE(r.pty->wait_for_text(".", patience)) << r.vt.text();
  const std::string& out = r.pty->output();
  const std::size_t at = out.find("stopped: ") + 9;
  const std::string proc = "/proc/" + out.substr(at, out.find('.', at) - at) + "/stat";
  // Gone, or ended and not yet reaped: anything but a process stopped or running.
  const auto ended = [&] {
    std::ifstream stat(proc);
    std::string pid, name, state;
    return !(stat >> pid >> name >> state) || state == "Z" || state == "X";
  };
  ASSERT_TRUE(r.pty->wait_until(ended, patience)) << proc << ": " << r.pty->output();
  EXPECT_FALSE(r.vt.alt_screen());
  r.pty->send("\r");
  ASSERT_TRUE(r.pty->wait_exit(patience));
  const std::string modes = r.pty->output().substr(at);
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
}

}  // namespace
}  // namespace test
