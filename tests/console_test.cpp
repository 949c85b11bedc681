// The raw console: the output encoding, and the console on pipes and a pty.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/raw_console.h"
#include "platform/console/text_encoding.h"
#include "platform/tty/session.h"

namespace {

TEST(TextEncoding, ControlsStayAndOtherBytesBecomeTheirGlyphs) {
  struct Case {
    std::string cp437;
    bool utf8;
    std::string out;
    bool data = false;  // no byte acts on the terminal
  };
  const std::vector<Case> cases = {
      {"Ab\n\t\b \b\a\r", true, "Ab\n\t\b \b\a\r"},
      {"\x82\xb0\x9b", true, "\xc3\xa9\xe2\x96\x91\xc2\xa2"},
      {std::string("\x01\x1b\x7f\0", 4), true, "\xe2\x98\xba\xe2\x86\x90\xe2\x8c\x82 "},
      {"\x82\x1b\x0e\x7fok", false, "\x82???ok"},
      // Bell, backspace, tab, line feed, carriage return, escape.
      {"a\a\b\t\n\r\x1b", true, "a\u2022\u25d8\u25cb\u25d9\u266a\u2190", true},
      {"a\a\b\t\n\r\x1b\x82", false, "a??????\x82", true},
  };
  for (const Case& c : cases) EXPECT_EQ(console::terminal_text(c.cp437, c.utf8, c.data), c.out) << c.cp437;
}

// The locale's set: UTF-8 for UTF-8 and for the C locale, else each CP437 character in the set
// where it has one, both ways.
TEST(Charset, UnlessUtf8EachCp437CharacterIsTheSetsOwnWhereItHasOne) {
  for (const char* utf8 : {"UTF-8", "utf8", "ANSI_X3.4-1968", "", "NO-SUCH-SET"})
    EXPECT_TRUE(tty::charset_named(utf8).utf8) << utf8;
  const tty::Charset latin1 = tty::charset_named("ISO-8859-1");
  ASSERT_FALSE(latin1.utf8);
  struct Letter {
    unsigned char cp437, latin1;  // 0: none
  };
  for (const Letter& l : {Letter{'a', 'a'}, Letter{0x82, 0xE9}, Letter{0x90, 0xC9}, Letter{0xE1, 0xDF},
                          Letter{0xF8, 0xB0}, Letter{0xFF, 0xA0}, Letter{0x9C, 0xA3}, Letter{0xC4, 0},
                          Letter{0xB0, 0}, Letter{0xE0, 0}, Letter{0x15, 0xA7}}) {
    EXPECT_EQ(latin1.from_cp437[l.cp437], l.latin1) << int{l.cp437};
    if (l.latin1 != 0) {
      EXPECT_EQ(latin1.to_cp437[l.latin1], l.cp437) << int{l.cp437};
    }
  }
  EXPECT_EQ(latin1.to_cp437[0xF0], -1);  // eth: not in code page 437
  EXPECT_EQ(console::terminal_text("M\x90LAN \xc4\xb0 \x82\n", latin1), "M\xc9LAN ?? \xe9\n");
  EXPECT_EQ(console::terminal_text("\x82\n", latin1, true), "\xe9?");
}

std::string read_all(int fd) {
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

TEST(RawConsole, OffATerminalBytesAreKeysAsTheyStandAndTheEndIsMinusOne) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "a\x1b[A\x7f\xc3\xa9", 7), 7);
  close(in[1]);
  {
    console::RawConsole c(in[0], out[1], true);
    EXPECT_FALSE(c.on_terminal());
    std::vector<int> keys;
    for (int i = 0; i < 9; ++i) keys.push_back(c.read_key());
    EXPECT_EQ(keys, (std::vector<int>{'a', 27, '[', 'A', 0x7F, 0xC3, 0xA9, -1, -1}));
    c.write("Z\x82\n");
    c.write_data("\a\n");
  }
  close(out[1]);
  EXPECT_EQ(read_all(out[0]), "Z\xc3\xa9\n\u2022\u25d9\n");  // the last line ended at the end
  close(in[0]);
  close(out[0]);
}

struct Pty {
  int master = -1, slave = -1;
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  termios modes() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  std::string output(int wait_ms = 200) const {
    std::string out;
    pollfd p{master, POLLIN, 0};
    char buf[256];
    while (poll(&p, 1, wait_ms) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      wait_ms = 20;
    }
    return out;
  }
};

TEST(RawConsole, OnATerminalTakesSingleKeysWithoutEchoAndGivesTheModesBack) {
  Pty pty;
  const termios before = pty.modes();
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    console::RawConsole c(pty.slave, pty.slave, true);
    ASSERT_TRUE(c.on_terminal());
    termios raw = pty.modes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_TRUE(raw.c_lflag & ISIG);
    ASSERT_EQ(write(pty.master, "x\r\x1b[B\xc3\xa9", 7), 7);
    EXPECT_EQ(c.read_key(), 'x');
    EXPECT_EQ(c.read_key(), 13);
    EXPECT_EQ(c.read_key(), 0);
    EXPECT_EQ(c.read_key(), 0x82);
    EXPECT_EQ(pty.output(50), "");  // nothing echoed by the terminal
    c.write("\x82\n");
    ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
    EXPECT_EQ(c.read_key(), 27);              // a lone ESC, once the wait is over
    EXPECT_EQ(pty.output(), "\xc3\xa9\r\n");  // what was written is out before the wait
  }
  termios after = pty.modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(RawConsole, KeysTypedInPiecesWithinTheWaitAreOneKey) {
  Pty pty;
  console::RawConsole c(pty.slave, pty.slave, true);
  std::thread typist([&] {
    for (std::string_view part : {"\x1b", "[B", "\x1b", "x", "\xc3", "\xa9", "q"}) {
      EXPECT_EQ(write(pty.master, part.data(), part.size()), static_cast<ssize_t>(part.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  EXPECT_EQ(c.read_key(), 0);     // Down
  EXPECT_EQ(c.read_key(), 0x82);  // Alt-x is dropped whole; then e acute
  EXPECT_EQ(c.read_key(), 'q');
  typist.join();
}

// Both programs take single keys the same way; the two switches touch only their own modes.
TEST(RawModes, SingleKeysForBothAndEachSwitchOnlyItsOwnModes) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT | INPCK | PARMRK | IUTF8;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ECHONL | IEXTEN | ECHOE;  // ISIG off, as after stty -isig
  cooked.c_cc[VMIN] = 0;
  cooked.c_cc[VTIME] = 5;
  struct Case {
    tty::RawOptions options;
    tcflag_t iflag, lflag, oflag;
  };
  // Without output_as_written a line feed still starts a new line.
  const tcflag_t kept = OPOST | ONLCR;
  for (const Case& c :
       {Case{{}, BRKINT | INPCK | PARMRK | IUTF8, ECHOE, kept},
        Case{{.signal_keys_always = true}, BRKINT | INPCK | PARMRK | IUTF8, ECHOE | ISIG, kept},
        Case{{.plain_line_input = true}, IUTF8, ECHOE, kept},
        Case{{.output_as_written = true}, BRKINT | INPCK | PARMRK | IUTF8, ECHOE, ONLCR}}) {
    const termios raw = tty::raw_modes(cooked, c.options);
    EXPECT_EQ(raw.c_iflag, c.iflag);
    EXPECT_EQ(raw.c_lflag, c.lflag);
    EXPECT_EQ(raw.c_oflag, c.oflag);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
  }
}

TEST(RawConsole, FileNamesTypedInUtf8AreUtf8AgainAndOtherwiseAsTheyCame) {
  Pty pty;
  {
    console::RawConsole c(pty.slave, pty.slave, true);
    EXPECT_EQ(c.file_name("caf\x82 \x9b.tvf"), "caf\u00e9 \u00a2.tvf");
  }
  {
    console::RawConsole c(pty.slave, pty.slave, false);
    EXPECT_EQ(c.file_name("caf\x82"), "caf\x82");
  }
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  {
    console::RawConsole c(in[0], pty.slave, true);  // a pipe gives the bytes as they stand
    EXPECT_EQ(c.file_name("caf\xc3\xa9"), "caf\xc3\xa9");
  }
  close(in[0]);
  close(in[1]);
}

TEST(RawConsole, AHungUpTerminalIsTheEndOfInput) {
  Pty pty;
  console::RawConsole c(pty.slave, pty.slave, true);
  close(pty.master);
  pty.master = -1;
  EXPECT_EQ(c.read_key(), -1);
  EXPECT_EQ(c.read_key(), -1);
}

}  // namespace
