// The tools killed at random moments of scripted sessions leave whole, well-formed records behind;
// tarivon ends promptly on SIGTERM, SIGHUP and a lost terminal and gives the terminal back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"

namespace test {
namespace {

using namespace std::chrono_literals;

constexpr int kills = 100;
constexpr std::size_t line_bytes = 29;
const milliseconds patience = 5000ms;

std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// How many whole records `file` holds; fails the test when it is anything but a prefix of `expected`
// cut at a record's end.
std::size_t whole_records_of(const std::string& file, const std::string& expected, int run) {
  EXPECT_EQ(file.size() % line_bytes, 0u)
      << "run " << run << ": a partial record of " << file.size() % line_bytes << " bytes after "
      << file.size() / line_bytes << " records";
  const auto [got, want] = std::mismatch(file.begin(), file.end(), expected.begin(), expected.end());
  EXPECT_TRUE(got == file.end()) << "run " << run << ": record " << (got - file.begin()) / line_bytes
                                 << " is not the one expected (or lies past the end)";
  return file.size() / line_bytes;
}

// The session of one tventry record: prefix, locality in small letters, band.
struct EntryRecord {
  std::string keys, on_disk;
};

std::vector<EntryRecord> entry_session(int n) {
  const char bands[] = "bcd*";
  std::vector<EntryRecord> records;
  for (int i = 0; i < n; ++i) {
    const std::string prefix = std::to_string(200 + i);
    const std::string locale = "site " + std::to_string(i);
    const char band = bands[i % 4];
    std::string upper = locale;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    records.push_back(
        {prefix + "\r" + locale + "\r" + band + "\r",
         disk_record(upper, prefix, static_cast<char>(std::toupper(static_cast<unsigned char>(band))))});
  }
  return records;
}

TEST(CrashTest, TventryKeepsEveryCompletedRecordWhenKilled) {
  const std::vector<EntryRecord> session = entry_session(40);
  std::string expected;
  for (const EntryRecord& r : session) expected += r.on_disk;
  std::mt19937 random(20261222);
  ScratchDir dir(ScratchDir::everyone);
  for (int run = 0; run < kills; ++run) {
    std::filesystem::remove(dir / "crash.tvf");
    Child tool({{TVENTRY_PATH}, dir.path(), false, {}});
    // Part of the session typed, the program left to work on it for a random moment, then killed.
    const std::size_t whole = std::uniform_int_distribution<std::size_t>(0, session.size())(random);
    std::string keys = "crash.tvf\r";
    for (std::size_t i = 0; i < whole; ++i) keys += session[i].keys;
    if (whole < session.size()) {
      const std::string& next = session[whole].keys;
      keys += next.substr(0, std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(random));
    }
    tool.send(keys);
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
    tool.kill(SIGKILL);
    ASSERT_TRUE(tool.wait(patience)) << "run " << run;

    const std::size_t n = whole_records_of(dir.read("crash.tvf"), expected, run);
    // Each prefix prompt after the first comes once the record before it is on disk.
    const std::size_t prompts = count(tool.output(), "Enter the prefix: ");
    EXPECT_GE(n + 1, prompts) << "run " << run << ": a record the program had finished is missing";
    EXPECT_LE(n, whole) << "run " << run << ": a record was written before its band was typed";
    if (HasFailure()) break;
  }
}

// A source of `localities` runs of `per_locality` records, the answers to its questions, and the
// copy those answers make.
struct BandSession {
  const char* name;
  int localities, per_locality;
  int max_pause_us;  // the kill comes up to this long after the keys
};

TEST(CrashTest, TvbandLeavesAPrefixOfWholeRecordsWhenKilled) {
  // Many questions over a file of more than 64 KiB, so that buffered output reaches the disk between
  // them; then one question and a copy long enough to be killed in the middle of its writing.
  for (BandSession b :
       {BandSession{"many questions", 40, 80, 4000}, BandSession{"one long copy", 1, 100000, 15000}}) {
    SCOPED_TRACE(b.name);
    const char bands[] = "bcd*";
    std::string source, expected, answers;
    for (int l = 0; l < b.localities; ++l) {
      const char band = bands[l % 4];
      answers += band;
      for (int i = 0; i < b.per_locality; ++i) {
        const std::string prefix = std::to_string(200 + (l * b.per_locality + i) % 800);
        source += disk_record("PLACE " + std::to_string(l), prefix, 'D');
        expected += disk_record("PLACE " + std::to_string(l), prefix, static_cast<char>(std::toupper(band)));
      }
    }
    ScratchDir dir(ScratchDir::everyone);
    dir.write("src.tvf", source);
    std::mt19937 random(20261223);
    for (int run = 0; run < kills; ++run) {
      for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename() != "src.tvf") std::filesystem::remove(e.path());
      Child tool({{TVBAND_PATH}, dir.path(), false, {}});
      const std::size_t answered = std::uniform_int_distribution<std::size_t>(0, answers.size())(random);
      tool.send("src\rdst\r" + answers.substr(0, answered));
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, b.max_pause_us)(random)));
      tool.kill(SIGKILL);
      ASSERT_TRUE(tool.wait(patience)) << "run " << run;
      if (std::filesystem::exists(dir / "dst.tvf")) whole_records_of(dir.read("dst.tvf"), expected, run);
      // A killed run may not litter the directory: its half copies would pile up run after run.
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "src.tvf" || name == "dst.tvf")
            << "run " << run << ": left " << name << " behind";
      }
      EXPECT_EQ(dir.read("src.tvf"), source) << "run " << run << ": the source was changed";
      if (HasFailure()) break;
    }
  }
}

// ---- tarivon and its terminal -------------------------------------------------------------

void write_tarivon_data(const ScratchDir& dir) {
  dir.write("TARIVON.CFG",
            test::config_text({"AC312.TVF", "AC708.TVF", "AC815.TVF"}, test::counting_rates(5)));
  dir.write("AC312.TVF", disk_record("KESTREL PARK", "344", 'B'));
  dir.write("AC708.TVF", disk_record("ORVELLE", "566", 'C'));
  dir.write("AC815.TVF", disk_record("LOW TARRING", "566", '*'));
}

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

// tarivon in a pseudo-terminal, inside a shell that shows the terminal's modes before and after.
struct TarivonInShell {
  VtermScreen vt{25, 80};
  std::unique_ptr<PtySession> pty;

  TarivonInShell(const ScratchDir& dir, bool with_shell) {
    PtyOptions o;
    if (with_shell)
      o.argv = {"/bin/sh", "-c",
                "stty -a; echo ===; " + quoted(TARIVON_PATH) + "; echo \"status=$?\"; echo ===; stty -a"};
    else
      o.argv = {TARIVON_PATH};
    o.env = {"TERM=xterm-256color", "PATH=/nonexistent", "LINES", "COLUMNS", "LANG", "LC_ALL", "LC_CTYPE"};
    o.cwd = dir.path().string();
    pty = std::make_unique<PtySession>(o);
    pty->on_output = [this](std::string_view bytes) { vt.feed(bytes); };
  }
  bool screen_has(std::string_view text) {
    return pty->wait_until([&] { return vt.text().find(text) != std::string::npos; }, patience);
  }
  // The pid of the program: the pty's child itself, or the shell's one child.
  pid_t program(bool with_shell) {
    if (!with_shell) return pty->pid();
    std::ifstream in("/proc/" + std::to_string(pty->pid()) + "/task/" + std::to_string(pty->pid()) +
                     "/children");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }
};

enum class Moment { splash, prompt, compute_form };

void reach(TarivonInShell& r, Moment m) {
  ASSERT_TRUE(r.screen_has("Veltrania")) << r.vt.text();
  if (m == Moment::splash) return;
  r.pty->send(" ");
  ASSERT_TRUE(r.screen_has("Current Databases")) << r.vt.text();
  r.pty->send(" ");
  ASSERT_TRUE(r.screen_has("Enter Prefix:")) << r.vt.text();
  if (m == Moment::prompt) return;
  r.pty->send("\x1bOQ");
  ASSERT_TRUE(r.screen_has("Compute")) << r.vt.text();
  r.pty->send("344\r");
  ASSERT_TRUE(r.screen_has("Hours:")) << r.vt.text();
}

struct SignalCase {
  int sig;
  Moment moment;
};

TEST(CrashTest, TarivonEndsWithinASecondOfASignalAndGivesTheTerminalBack) {
  ScratchDir dir(ScratchDir::everyone);
  write_tarivon_data(dir);
  Clock::duration worst{};
  for (SignalCase c : {SignalCase{SIGTERM, Moment::splash}, SignalCase{SIGTERM, Moment::prompt},
                       SignalCase{SIGTERM, Moment::compute_form}, SignalCase{SIGHUP, Moment::splash},
                       SignalCase{SIGHUP, Moment::prompt}, SignalCase{SIGHUP, Moment::compute_form}}) {
    SCOPED_TRACE("signal " + std::to_string(c.sig) + " at moment " +
                 std::to_string(static_cast<int>(c.moment)));
    TarivonInShell r(dir, true);
    reach(r, c.moment);
    if (HasFatalFailure()) return;
    const pid_t pid = r.program(true);
    ASSERT_GT(pid, 0);
    const auto sent = Clock::now();
    ::kill(pid, c.sig);
    ASSERT_TRUE(r.pty->wait_for_text("status=" + std::to_string(128 + c.sig), patience)) << r.pty->output();
    worst = std::max(worst, Clock::now() - sent);
    EXPECT_LT(Clock::now() - sent, 1s);
    ASSERT_TRUE(r.pty->wait_exit(patience));
    const std::string& out = r.pty->output();
    const std::string before = out.substr(0, out.find("==="));
    const std::string after = out.substr(out.rfind("===") + 3);
    EXPECT_EQ(after.substr(after.find_first_not_of("\r\n")), before)
        << "the terminal's modes were not put back";
    EXPECT_FALSE(r.vt.alt_screen());
    EXPECT_TRUE(r.vt.cursor_visible());
  }
  RecordProperty("slowest_end_us",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(worst).count()));
}

TEST(CrashTest, TarivonEndsWithinASecondOfLosingItsTerminal) {
  ScratchDir dir(ScratchDir::everyone);
  write_tarivon_data(dir);
  Clock::duration worst{};
  for (Moment m : {Moment::splash, Moment::prompt, Moment::compute_form}) {
    SCOPED_TRACE("moment " + std::to_string(static_cast<int>(m)));
    TarivonInShell r(dir, false);
    reach(r, m);
    if (HasFatalFailure()) return;
    const auto closed = Clock::now();
    r.pty->close_master();
    ASSERT_TRUE(r.pty->wait_exit(patience)) << "tarivon kept running without its terminal";
    worst = std::max(worst, Clock::now() - closed);
    EXPECT_LT(Clock::now() - closed, 1s);
  }
  RecordProperty("slowest_end_us",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(worst).count()));
}

}  // namespace
}  // namespace test
