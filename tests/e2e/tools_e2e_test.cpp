// tventry and tvband in a real pseudo-terminal: whole sessions, the files they leave, and the
// terminal given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using test::disk_record;
using test::ExitStatus;
using test::milliseconds;
using test::PtyOptions;
using test::PtySession;
using test::read_file;
using test::write_file;

constexpr milliseconds patience{5000};

class ToolsInPty : public ::testing::Test {
 protected:
  std::unique_ptr<PtySession> start(const char* program) {
    test::PtyOptions o;
    o.argv = {program};
    o.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL", "LC_CTYPE"};
    o.cwd = dir.path().string();
    return std::make_unique<PtySession>(o);
  }
  // Waits for the text, then types the keys.
  static void answer(PtySession& s, std::string_view prompt, std::string_view keys) {
    ASSERT_TRUE(s.wait_for_text(prompt, patience)) << "waiting for " << prompt << " in:\n" << s.output();
    s.send(keys);
  }
  // The prompt must be new: counts how often it has been shown so far.
  static void answer_nth(PtySession& s, std::string_view prompt, int nth, std::string_view keys) {
    auto count = [&] {
      int n = 0;
      for (auto at = s.output().find(prompt); at != std::string::npos; at = s.output().find(prompt, at + 1))
        ++n;
      return n;
    };
    ASSERT_TRUE(s.wait_until([&] { return count() >= nth; }, patience)) << s.output();
    s.send(keys);
  }
  static ExitStatus finish(PtySession& s) {
    auto st = s.wait_exit(patience);
    EXPECT_TRUE(st) << s.output();
    // The terminal is back in its normal modes: lines, echo, CR made newline.
    termios t{};
    EXPECT_EQ(tcgetattr(s.master_fd(), &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_iflag & ICRNL);
    return st.value_or(ExitStatus{});
  }
  test::WorkDir dir;
};

constexpr ExitStatus exit_code(int code) {
  return {true, code, 0};
}

TEST_F(ToolsInPty, TventrySessionInLowerCaseWritesTheExactBytes) {
  auto s = start(TVENTRY_PATH);
  answer(*s, "Enter the output file name: ", "db\r");
  answer_nth(*s, "Enter the prefix: ", 1, "271\r");
  answer_nth(*s, "Enter the locale: ", 1, "brackenford\r");
  answer_nth(*s, "Enter the band [*,B,C,D]: ", 1, "c\r");
  answer_nth(*s, "Enter the prefix: ", 2, "344\r");
  answer_nth(*s, "Enter the locale: ", 2, "east side\r");
  answer_nth(*s, "Enter the band [*,B,C,D]: ", 2, "*\r");
  answer_nth(*s, "Enter the prefix: ", 3, "\x1b");
  EXPECT_EQ(finish(*s), exit_code(0));
  EXPECT_EQ(read_file(dir.path() / "db"),
            disk_record("BRACKENFORD", "271", 'C') + disk_record("EAST SIDE", "344", '*'));
  EXPECT_NE(s->output().find("Enter the locale: brackenford\r\n"), std::string::npos) << s->output();
}

TEST_F(ToolsInPty, TventryAppendsAndTakesCursorKeysDelAndUtf8AsKeys) {
  const std::string old = disk_record("OLD TOWN", "200", 'D');
  write_file(dir.path() / "db", old);
  auto s = start(TVENTRY_PATH);
  answer(*s, "Enter the output file name: ", "db\r");
  // A cursor key is one key without a character, not Escape and letters; DEL erases.
  answer_nth(*s, "Enter the prefix: ", 1,
             "\x1b[A\x1bOP"
             "12\x7f"
             "45\r");
  answer_nth(*s, "Enter the locale: ", 1, "caf\xc3\xa9\xe2\x82\xac\r");  // the euro sign: no CP437 byte
  answer_nth(*s, "Enter the band [*,B,C,D]: ", 1, "b\r");
  answer_nth(*s, "Enter the prefix: ", 2, "\x1b");
  EXPECT_EQ(finish(*s), exit_code(0));
  EXPECT_EQ(read_file(dir.path() / "db"), old + disk_record("CAF\x82", "145", 'B'));
  EXPECT_NE(s->output().find("Enter the locale: caf\xc3\xa9\r\n"), std::string::npos) << s->output();
}

TEST_F(ToolsInPty, TventryEscapeAtFirstPrefixLeavesAnEmptyFile) {
  auto s = start(TVENTRY_PATH);
  answer(*s, "Enter the output file name: ", "db\r");
  answer(*s, "Enter the prefix: ", "\x1b");
  EXPECT_EQ(finish(*s), exit_code(0));
  EXPECT_TRUE(fs::exists(dir.path() / "db"));
  EXPECT_EQ(fs::file_size(dir.path() / "db"), 0u);
}

TEST_F(ToolsInPty, TventryKilledMidRecordKeepsEveryCompletedRecordAndTheTerminal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGSEGV}) {
    SCOPED_TRACE(sig);
    fs::remove(dir.path() / "db");
    auto s = start(TVENTRY_PATH);
    answer(*s, "Enter the output file name: ", "db\r");
    answer_nth(*s, "Enter the prefix: ", 1, "201\r");
    answer_nth(*s, "Enter the locale: ", 1, "done\r");
    answer_nth(*s, "Enter the band [*,B,C,D]: ", 1, "d\r");
    answer_nth(*s, "Enter the prefix: ", 2, "202\r");
    answer_nth(*s, "Enter the locale: ", 2, "half\r");
    ASSERT_TRUE(s->wait_until([&] { return s->output().ends_with("Enter the band [*,B,C,D]: "); }, patience));
    s->kill(sig);
    EXPECT_EQ(finish(*s), (ExitStatus{false, 0, sig}));
    EXPECT_EQ(read_file(dir.path() / "db"), disk_record("DONE", "201", 'D'));
  }
}

TEST_F(ToolsInPty, CtrlCEndsTheProgramAndGivesTheTerminalBack) {
  auto s = start(TVENTRY_PATH);
  answer(*s, "Enter the output file name: ", "\x03");
  EXPECT_EQ(finish(*s), (ExitStatus{false, 0, SIGINT}));
}

// Ctrl-Z stops a tool as any program, with the terminal given back to the shell; `fg` continues it
// in raw mode again, and it still takes single keys: Escape alone ends it.
TEST_F(ToolsInPty, CtrlZSuspendsAndFgContinuesWithSingleKeys) {
  PtyOptions o;
  o.argv = {"/bin/bash",
            "--norc",
            "--noprofile",
            "-mc",
            "\"$0\"; echo \"stopped with $?\"; stty -a; fg; echo \"ended with $?\"",
            TVENTRY_PATH};
  o.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL", "LC_CTYPE"};
  o.cwd = dir.path().string();
  PtySession s(o);
  answer(s, "Enter the output file name: ", "\x1a");
  ASSERT_TRUE(s.wait_for_text("stopped with 148", patience)) << s.output();  // 128 + SIGTSTP
  ASSERT_TRUE(s.wait_for_text(" icanon ", patience)) << s.output();          // the shell's modes meanwhile
  const auto raw_again = [&] {
    termios t{};
    return tcgetattr(s.master_fd(), &t) == 0 && !(t.c_lflag & (ICANON | ECHO));
  };
  for (int i = 0; i < 500 && !raw_again(); ++i) s.drain_for(milliseconds(10));  // no output tells it
  ASSERT_TRUE(raw_again()) << s.output();
  s.send("db\r");
  answer(s, "Enter the prefix: ", "\x1b");
  EXPECT_TRUE(s.wait_for_text("ended with 0", patience)) << s.output();
  EXPECT_TRUE(fs::exists(dir.path() / "db"));
}

// Ctrl-Z and fg again and again with the tool started by a parent that keeps running (a shell
// script, as make runs it): the parent stops at once and the shell takes the terminal back while
// the tool is still giving it back, and a key typed just before Ctrl-Z has woken the tool to read
// what Ctrl-Z then flushes. Every round the tool must have its single keys again and take one.
TEST_F(ToolsInPty, CtrlZAndFgUnderAParentThatKeepsRunningAlwaysComeBack) {
  PtyOptions o;
  o.argv = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};  // no readline: the tty's modes
  o.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL", "LC_CTYPE", "PS1=READY> ", "PATH=/usr/bin:/bin"};
  o.cwd = dir.path().string();
  PtySession s(o);
  ASSERT_TRUE(s.wait_for_text("READY> ", patience)) << s.output();
  s.send(std::string("sh -c '") + TVENTRY_PATH + "; echo parent-goes-on'\r");
  ASSERT_TRUE(s.wait_for_text("Enter the output file name: ", patience)) << s.output();
  const auto raw = [&] {
    termios t{};
    return tcgetattr(s.master_fd(), &t) == 0 && !(t.c_lflag & (ICANON | ECHO));
  };
  const auto since = [&](std::size_t mark, std::string_view text) {
    return s.output().find(text, mark) != std::string::npos;
  };
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::size_t mark = s.output().size();
    s.send("\x7f\x1a");  // the key that takes away the last round's letter, and Ctrl-Z at once
    ASSERT_TRUE(s.wait_until([&] { return since(mark, "READY> ") && !raw(); }, patience))
        << s.output().substr(mark);
    s.send("fg\r");
    for (int i = 0; i < 500 && !raw(); ++i) s.drain_for(milliseconds(10));  // no output tells it
    ASSERT_TRUE(raw()) << "not given its keys again: " << s.output().substr(mark);
    mark = s.output().size();
    s.send("\x7fq");  // a letter the flush left goes, and one is typed
    ASSERT_TRUE(s.wait_until([&] { return since(mark, "q"); }, patience)) << s.output().substr(mark);
  }
  s.send(
      "\x7f"
      "db\r");
  answer(s, "Enter the prefix: ", "\x1b");
  ASSERT_TRUE(s.wait_for_text("parent-goes-on\r\n", patience)) << s.output();
  EXPECT_TRUE(fs::exists(dir.path() / "db"));
  s.send("exit\r");
  EXPECT_TRUE(s.wait_exit(patience));
}

std::string alder_birch_source() {
  return disk_record("ALDER", "201", 'C') + disk_record("ALDER", "202", 'C') +
         disk_record("BIRCH", "203", 'C') + disk_record("ALDER", "204", 'C') +
         disk_record("CAF\x90", "205", 'C');
}

TEST_F(ToolsInPty, TvbandAsksPerLocalityAndEscapeAtTheFifthRecordKeepsFour) {
  write_file(dir.path() / "src.tvf", alder_birch_source());
  auto s = start(TVBAND_PATH);
  answer(*s, "(.TVF assumed): ", "src\r");
  answer(*s, "Enter output filename without extension (.TVF assumed): ", "dst\r");
  answer_nth(*s, "\tBand (*,B,C,D) = ", 1, "xb");
  answer_nth(*s, "\tBand (*,B,C,D) = ", 2, "C");
  answer_nth(*s, "\tBand (*,B,C,D) = ", 3, "*");
  // The fifth record's locality goes out in UTF-8.
  answer(*s, "205\tCAF\xc3\x89", "\x1b");
  EXPECT_EQ(finish(*s), exit_code(0));
  EXPECT_EQ(read_file(dir.path() / "dst.tvf"),
            disk_record("ALDER", "201", 'B') + disk_record("ALDER", "202", 'B') +
                disk_record("BIRCH", "203", 'C') + disk_record("ALDER", "204", '*'));
  EXPECT_NE(s->output().find("201\tALDER                  \tBand (*,B,C,D) = B\r\n203"), std::string::npos)
      << s->output();
}

TEST_F(ToolsInPty, FileNamesAreFoundInAnyCaseAndTypedInUtf8AsTheyAre) {
  write_file(dir.path() / "AC312.TVF", alder_birch_source());
  {
    auto s = start(TVBAND_PATH);
    answer(*s, "(.TVF assumed): ", "ac312\r");
    answer(*s, "Enter output filename without extension (.TVF assumed): ", "caf\xc3\xa9\r");
    answer_nth(*s, "\tBand (*,B,C,D) = ", 1, "\x1b");
    EXPECT_EQ(finish(*s), exit_code(0));
    EXPECT_TRUE(fs::exists(dir.path() / "caf\xc3\xa9.tvf")) << s->output();
  }
  {
    auto s = start(TVENTRY_PATH);
    answer(*s, "Enter the output file name: ", "ac312.tvf\r");
    answer_nth(*s, "Enter the prefix: ", 1, "\x1b");
    EXPECT_EQ(finish(*s), exit_code(0));
    EXPECT_EQ(read_file(dir.path() / "AC312.TVF"), alder_birch_source());
    EXPECT_FALSE(fs::exists(dir.path() / "ac312.tvf"));
  }
}

TEST_F(ToolsInPty, TvbandRefusesAMissingSourceAndTheSameFileTwice) {
  write_file(dir.path() / "src.tvf", alder_birch_source());
  {
    auto s = start(TVBAND_PATH);
    answer(*s, "(.TVF assumed): ", "nosuch\r");
    EXPECT_EQ(finish(*s), exit_code(1));
    EXPECT_NE(s->output().find("Could not open file name nosuch.tvf!"), std::string::npos) << s->output();
  }
  {
    auto s = start(TVBAND_PATH);
    answer(*s, "(.TVF assumed): ", "src\r");
    answer(*s, "Enter output filename", "src\r");
    EXPECT_EQ(finish(*s), exit_code(1));
    EXPECT_NE(s->output().find("src.tvf is the input file!"), std::string::npos) << s->output();
    EXPECT_EQ(read_file(dir.path() / "src.tvf"), alder_birch_source());
  }
}

}  // namespace
