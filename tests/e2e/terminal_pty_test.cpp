// The pty harness itself, on plain shell commands: output, input, sizes, exit status, the emulator's view.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/vterm_screen.h"

namespace test {
namespace {

// Runs the script through `/bin/sh -c`; PTY_TEST is there for a script to echo back, which shows
// that the environment arrived.
PtyOptions sh(std::string script, int rows = 25, int cols = 80) {
  PtyOptions o;
  o.argv = {"/bin/sh", "-c", std::move(script)};
  o.env = {"TERM=xterm-256color", "PTY_TEST=on"};
  o.rows = rows;
  o.cols = cols;
  return o;
}

TEST(PtySession, RunsWithSizeEnvironmentAndDirectoryAndReportsExitCode) {
  PtyOptions o = sh("stty size; echo \"$PTY_TEST $PWD\"; exit 3", 30, 100);
  o.cwd = "/tmp";
  PtySession s(o);
  auto st = s.wait_exit(milliseconds(5000));
  ASSERT_TRUE(st);
  EXPECT_EQ(*st, (ExitStatus{true, 3, 0}));
  // `stty size` prints rows before columns, so 30 rows by 100 columns read "30 100".
  EXPECT_NE(s.output().find("30 100"), std::string::npos) << s.output();
  EXPECT_NE(s.output().find("on /tmp"), std::string::npos) << s.output();
}

TEST(PtySession, TypedInputReachesTheProgram) {
  PtySession s(sh("read line; echo \"got:$line\""));
  // The terminal turns the carriage return into the newline that `read` waits for. Echo alone
  // could show "hello", so the test looks for the "got:" that only the script adds.
  s.send("hello\r");
  EXPECT_TRUE(s.wait_for_text("got:hello", milliseconds(5000))) << s.output();
}

TEST(PtySession, ReportsKillingSignalAndWaitsAreBounded) {
  // With `exec`, sleep takes over the shell's process, so the signal ends the very process whose
  // status is read, with no shell left to turn it into exit code 143.
  PtySession s(sh("echo ready; exec sleep 30"));
  ASSERT_TRUE(s.wait_for_text("ready", milliseconds(5000)));
  EXPECT_FALSE(s.wait_exit(milliseconds(50)));
  EXPECT_FALSE(s.wait_for_text("never", milliseconds(50)));
  s.kill(SIGTERM);
  auto st = s.wait_exit(milliseconds(5000));
  ASSERT_TRUE(st);
  EXPECT_EQ(describe(*st), "signal 15");
}

TEST(PtySession, ClosingTheMasterHangsUpTheProgram) {
  PtySession s(sh("echo ready; exec sleep 30"));
  ASSERT_TRUE(s.wait_for_text("ready", milliseconds(5000)));
  s.close_master();
  auto st = s.wait_exit(milliseconds(5000));
  ASSERT_TRUE(st);
  // Signal 1 is SIGHUP, which the kernel sends when the master side closes.
  EXPECT_EQ(describe(*st), "signal 1");
}

TEST(PtySession, UnrunnableProgramExits127) {
  PtyOptions o;
  o.argv = {"/nonexistent/program"};
  PtySession s(o);
  auto st = s.wait_exit(milliseconds(5000));
  ASSERT_TRUE(st);
  // A failed start shows as a normal exit with 127, the shell's code for a command not found.
  EXPECT_EQ(*st, (ExitStatus{true, 127, 0}));
}

TEST(VtermScreen, ReadsCharactersColoursCursorAndAlternateScreen) {
  VtermScreen v(25, 80);
  // Escape sequences count from 1 and the emulator's cells from 0: `2;3H` puts the box character
  // at cell (1, 2), and `5;7H` leaves the cursor at (4, 6). Colour 94 is bright blue, 8 + 4 = 12.
  v.feed("\x1b[?1049h\x1b[2;3H\x1b[1;5;94;41m\xe2\x95\x93x\x1b[0m\x1b[38;5;200mz\x1b[?25l\x1b[5;7H");
  EXPECT_TRUE(v.alt_screen());
  CellView c = v.cell(1, 2);
  EXPECT_EQ(c.ch, U'\u2553');
  EXPECT_EQ(c.text, "\xe2\x95\x93");
  EXPECT_EQ(c.fg, (Colour{Colour::indexed, 12}));
  EXPECT_EQ(c.bg, (Colour{Colour::indexed, 1}));
  EXPECT_TRUE(c.bold);
  EXPECT_TRUE(c.blink);
  EXPECT_EQ(v.char_at(1, 3), U'x');
  EXPECT_EQ(v.cell(1, 4).fg, (Colour{Colour::indexed, 200}));
  EXPECT_EQ(v.cell(1, 4).bg, Colour{});
  EXPECT_FALSE(v.cursor_visible());
  EXPECT_EQ(v.cursor_row(), 4);
  EXPECT_EQ(v.cursor_col(), 6);
  v.feed("\x1b[?1049l\x07\x1b[4 q");
  EXPECT_FALSE(v.alt_screen());
  EXPECT_EQ(v.bells(), 1);
  EXPECT_EQ(v.cursor_shape(), CursorShape::underline);
  // Blank because the character was drawn on the alternate screen, and the main one is showing
  // again.
  EXPECT_EQ(v.char_at(1, 2), U' ');
}

}  // namespace
}  // namespace test
