// Terminal bytes to BIOS key codes: one row per terminal's sequence, the Esc wait, UTF-8, garbage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/keys.h"
#include "platform/tty/key_decoder.h"
#include "tests/support/key_names.h"

namespace tty {
namespace {

namespace k = kit::keys;
using Keys = test::NamedKeys;  // a failing row names its keys: { Esc, F2 }

// The PC's codes of chords the analyzer must not take for the keys they contain.
constexpr kit::Key shift_f2 = 0x5500, ctrl_f2 = 0x5F00, alt_f2 = 0x6900;
constexpr kit::Key alt_x = 0x2D00, alt_q = 0x1000, alt_m = 0x3200, alt_1 = 0x7800, alt_0 = 0x8100;

// Everything the bytes give once the terminal has fallen quiet.
Keys decode(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes);
  Keys out;
  while (auto key = d.next(esc_wait)) out.push_back(*key);
  EXPECT_FALSE(d.pending());
  return out;
}

struct Row {
  const char* what;
  std::string bytes;
  Keys keys;
};

void check(const std::vector<Row>& rows) {
  for (const Row& r : rows) EXPECT_EQ(decode(r.bytes), r.keys) << r.what;
}

TEST(KeyDecoder, DecodesTheSequencesOfEachTerminal) {
  check({
      // F2 in all its forms
      {"xterm/screen/tmux F2", "\x1bOQ", {k::f2}},
      {"rxvt F2", "\x1b[12~", {k::f2}},
      {"linux console F2", "\x1b[[B", {k::f2}},
      // F2 with Shift, Ctrl or Alt is a key of its own, as on the PC, and not F2
      {"xterm/screen/tmux Shift-F2", "\x1b[1;2Q", {shift_f2}},
      {"xterm/screen/tmux Ctrl-F2", "\x1b[1;5Q", {ctrl_f2}},
      {"xterm/screen/tmux Alt-F2", "\x1b[1;3Q", {alt_f2}},
      {"xterm Meta-F2 counts as Alt", "\x1b[1;9Q", {alt_f2}},
      {"xterm Ctrl-Alt-F2: Alt wins", "\x1b[1;7Q", {alt_f2}},
      {"xterm Ctrl-Shift-F2: Ctrl wins", "\x1b[1;6Q", {ctrl_f2}},
      {"old xterm Shift-F2", "\x1bO2Q", {shift_f2}},
      {"konsole-style SS3 with both params", "\x1bO1;2Q", {shift_f2}},
      {"vt220 F2 with modifier", "\x1b[12;2~", {shift_f2}},
      {"rxvt Ctrl-F2", "\x1b[12^", {ctrl_f2}},
      {"rxvt Shift-F2 is F12 there", "\x1b[24~", {k::f12}},
      {"linux console Shift-F2 is F12 there", "\x1b[24~", {k::f12}},
      {"xterm Shift-F10 and Alt-F12", "\x1b[21;2~\x1b[24;3~", {0x5D00, 0x8C00}},
      // function keys
      {"xterm F1 F3 F4", "\x1bOP\x1bOR\x1bOS", {k::f1, k::f3, k::f4}},
      {"rxvt F1 F3 F4", "\x1b[11~\x1b[13~\x1b[14~", {k::f1, k::f3, k::f4}},
      {"linux F1 F5", "\x1b[[A\x1b[[E", {k::f1, k::f5}},
      {"F5 to F10",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {k::f5, k::f6, k::f7, k::f8, k::f9, k::f10}},
      // cursor keys, normal and application mode
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {k::up, k::down, k::right, k::left}},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {k::up, k::down, k::right, k::left}},
      {"xterm Ctrl-Left is Left", "\x1b[1;5D", {k::left}},
      // Home and End with and without Ctrl
      {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {k::home, k::end, k::home, k::end}},
      {"screen/tmux/linux Home End", "\x1b[1~\x1b[4~", {k::home, k::end}},
      {"rxvt Home End", "\x1b[7~\x1b[8~", {k::home, k::end}},
      {"xterm/tmux Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {k::ctrl_home, k::ctrl_end}},
      {"vt220-style Ctrl-Home Ctrl-End", "\x1b[1;5~\x1b[4;5~", {k::ctrl_home, k::ctrl_end}},
      {"rxvt Ctrl-Home Ctrl-End", "\x1b[7^\x1b[8^", {k::ctrl_home, k::ctrl_end}},
      {"rxvt Ctrl-Shift-Home, Shift-End", "\x1b[7@\x1b[8$", {k::ctrl_home, k::end}},
      {"old xterm Ctrl-Home", "\x1bO5H", {k::ctrl_home}},
      // editing and paging
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {k::ins, k::del, k::pgup, k::pgdn}},
      {"Shift-Tab", "\x1b[Z", {k::shift_tab}},
      {"linux console Shift-Tab", "\x1b\t", {k::shift_tab}},
      // the numeric keypad gives digits in every mode
      {"application keypad digits",
       "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
       {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
      {"application keypad signs and Enter",
       "\x1bOn\x1bOk\x1bOm\x1bOj\x1bOo\x1bOM",
       {'.', '+', '-', '*', '/', k::enter}},
      {"keypad 5 without NumLock", "\x1b[E\x1bOE\x1b[G", {'5', '5', '5'}},
  });
}

TEST(KeyDecoder, SingleBytesFollowThePcKeyboard) {
  check({
      {"CR is Enter", "\r", {k::enter}},
      {"line feed is Ctrl-Enter", "\n", {k::ctrl_enter}},
      {"DEL is Backspace", "\x7f", {k::backspace}},
      {"^H is Backspace", "\x08", {k::backspace}},
      {"Tab", "\t", {k::tab}},
      {"printable text", "2a ~", {'2', 'a', ' ', '~'}},
      {"Ctrl-letters carry their scan code", "\x01\x1a", {0x1E01, 0x2C1A}},
  });
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Byte) {
  check({
      {"e acute", "\xc3\xa9", {0x82}},
      {"light shade", "\xe2\x96\x91", {0xB0}},
      {"no-break space", "\xc2\xa0", {0xFF}},
      {"euro sign: not in CP437", "\xe2\x82\xac", {}},
      {"smiley: a CP437 control position", "\xe2\x98\xba", {}},
      {"emoji", "\xf0\x9f\x98\x80z", {'z'}},
      {"stray continuation and invalid bytes", "\x80\xff\xc0\xafq", {'q'}},
      {"lead byte broken off by ASCII", "\xc3Z", {'Z'}},
      // Overlong forms of characters CP437 has: refused, not read as the character.
      {"overlong e acute", "\xe0\x83\xa9z", {'z'}},
      {"overlong double bar", "\xf0\x82\x95\x90z", {'z'}},
  });
}

TEST(KeyDecoder, DropsUnknownSequencesWholeAndKeepsWhatFollows) {
  check({
      {"unknown number", "\x1b[99~x", {'x'}},
      {"SGR mouse report", "\x1b[<0;12;5Mx", {'x'}},
      {"bracketed paste marks", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
      {"focus report", "\x1b[I\x1b[O1", {'1'}},
      {"unknown SS3 final", "\x1bOz2", {'2'}},
      {"unknown CSI final with modifier", "\x1b[1;5Xy", {'y'}},
      {"linux console unknown", "\x1b[[Z3", {'3'}},
      {"sequence broken by CR", "\x1b[1\r", {k::enter}},
      {"runaway parameters", "\x1b[" + std::string(100, '1') + "~4", {'4'}},
  });
}

TEST(KeyDecoder, LoneEscIsEscOnlyAfter25QuietMilliseconds) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_EQ(d.next(milliseconds(0)), std::nullopt);
  EXPECT_EQ(d.next(milliseconds(24)), std::nullopt);
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.next(milliseconds(25)), k::esc);
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  struct Split {
    std::string_view first, rest;
    kit::Key key;
  };
  for (const Split& s :
       {Split{"\x1b", "OQ", k::f2}, Split{"\x1bO", "Q", k::f2}, Split{"\x1b[", "12~", k::f2},
        Split{"\x1b[1;", "5H", k::ctrl_home}, Split{"\x1b[[", "B", k::f2}, Split{"\xe2\x96", "\x91", 0xB0}}) {
    KeyDecoder d;
    d.feed(s.first);
    EXPECT_EQ(d.next(milliseconds(24)), std::nullopt) << s.rest;
    d.feed(s.rest);
    EXPECT_EQ(d.next(milliseconds(0)), s.key) << s.rest;
  }
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedNeverEsc) {
  for (std::string_view bytes : {"\x1b[", "\x1bO", "\x1b[12", "\x1b[[", "\xe2\x96"}) {
    KeyDecoder d;
    d.feed(bytes);
    EXPECT_EQ(d.next(milliseconds(25)), std::nullopt) << bytes.substr(1);
    EXPECT_FALSE(d.pending());
  }
}

// xterm, screen, tmux and the Linux console all send Alt with a key as ESC and that key's bytes.
TEST(KeyDecoder, EscFollowedAtOnceByAByteIsAnAltChordNeverEsc) {
  check({
      {"Alt-x", "\x1bx", {alt_x}},
      {"Alt-Shift-X is the same key", "\x1bX", {alt_x}},
      {"Alt-q and Alt-m: the ends of the letter rows", "\x1bq\x1bm", {alt_q, alt_m}},
      {"Alt-1 and Alt-0",
       "\x1b"
       "1\x1b"
       "0",
       {alt_1, alt_0}},
      {"Alt-Enter", "\x1b\r", {0x1C00}},
      {"Alt-Backspace as DEL and as ^H", "\x1b\x7f\x1b\x08", {0x0E00, 0x0E00}},
      {"Alt-semicolon", "\x1b;", {0x2700}},
      {"Alt with a key the PC has no chord for", "\x1b!\x1b~2", {'2'}},
      {"Alt with a UTF-8 letter, dropped whole", "\x1b\xc3\xa9z", {'z'}},
      {"Esc twice", "\x1b\x1b", {k::esc, k::esc}},
      {"Esc then a sequence", "\x1b\x1bOQ", {k::esc, k::f2}},
      {"Esc then Alt-x", "\x1b\x1bx", {k::esc, alt_x}},
  });
  // Within the Esc wait the next byte makes the chord; after it, the Esc stands alone.
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_EQ(d.next(milliseconds(24)), std::nullopt);
  d.feed("x");
  EXPECT_EQ(d.next(milliseconds(0)), alt_x);
  d.feed("\x1b");
  EXPECT_EQ(d.next(esc_wait), k::esc);
  d.feed("x");
  EXPECT_EQ(d.next(milliseconds(0)), 'x');
}

// The console tools read keys with Alt combinations and reduce each key to its character code, as
// a waiting reader asks: at once after each burst of bytes, again after the pause that follows it,
// and once more at the end of input.
struct Burst {
  std::string bytes;
  int pause_ms = 0;
};
using Bursts = std::vector<Burst>;

std::vector<int> console_chars(const Bursts& bursts, bool utf8 = true) {
  KeyDecoder d({.utf8 = utf8, .alt_combinations = true});
  std::vector<int> chars;
  auto take = [&](milliseconds quiet) {
    while (auto key = d.next(quiet)) chars.push_back(kit::key_char(*key));
  };
  for (const Burst& b : bursts) {
    d.feed(b.bytes);
    take(milliseconds(0));
    take(milliseconds(b.pause_ms));
  }
  take(esc_wait);
  EXPECT_FALSE(d.pending());
  return chars;
}

TEST(KeyDecoder, TheConsoleGetsEachKeysCharacterAndNoneForAltCombinations) {
  struct Case {
    const char* what;
    Bursts bursts;
    std::vector<int> chars;
  };
  const std::vector<Case> cases = {
      {"printable", {{"a1 "}}, {'a', '1', ' '}},
      {"CR is Enter, LF stays", {{"\r\n"}}, {13, 10}},
      {"DEL and ^H are Backspace", {{"\x7f\x08"}}, {8, 8}},
      {"control bytes as they are typed", {{std::string("\x01\x1a\0", 3)}}, {1, 0x1A, 0}},
      {"lone ESC then the end", {{"\x1b"}}, {27}},
      {"ESC, a pause past the wait, a letter", {{"\x1b", 26}, {"a"}}, {27, 'a'}},
      {"sequence bytes a little late", {{"\x1b", 24}, {"[A"}}, {0}},
      {"two Escapes", {{"\x1b\x1b"}}, {27, 27}},
      {"cursor up", {{"\x1b[Ax"}}, {0, 'x'}},
      {"F5 with parameters", {{"\x1b[15~"}}, {0}},
      {"Ctrl-Right", {{"\x1b[1;5C"}}, {0}},
      {"F1 as SS3", {{"\x1bOP"}}, {0}},
      {"Linux console F1", {{"\x1b[[Ab"}}, {0, 'b'}},
      {"keypad digit and Enter in application mode", {{"\x1bOq\x1bOM"}}, {'1', 13}},
      {"Alt-x is dropped whole", {{"\x1bx"}}, {}},
      {"Alt-Enter is dropped whole", {{"\x1b\r1"}}, {'1'}},
      {"Alt-x with the x a little late", {{"\x1b", 24}, {"x2"}}, {'2'}},
      {"Alt with a UTF-8 character", {{"\x1b\xc3\xa9z"}}, {'z'}},
      {"Alt with a UTF-8 character split", {{"\x1b\xc3", 20}, {"\xa9z"}}, {'z'}},
      {"broken sequence dropped, what follows kept", {{"\x1b[1\rq"}}, {13, 'q'}},
      {"UTF-8 e acute is CP437 0x82", {{"\xc3\xa9"}}, {0x82}},
      {"UTF-8 light shade", {{"\xe2\x96\x91"}}, {0xB0}},
      // A glyph in a control position would act as that control (an arrow as Esc): dropped.
      {"UTF-8 smiley and left arrow", {{"\xe2\x98\xba\xe2\x86\x90"}}, {}},
      {"character CP437 lacks",
       {{"\xe2\x82\xac"
         "a"}},
       {'a'}},
      {"emoji", {{"\xf0\x9f\x98\x80"}}, {}},
      {"truncated UTF-8 keeps the next key",
       {{"\xc3"
         "a"}},
       {'a'}},
      {"truncated UTF-8 at the end", {{"\xc3"}}, {}},
      {"overlong and stray bytes", {{"\xc0\xaf"}}, {}},
      {"overlong e acute", {{"\xe0\x83\xa9z"}}, {'z'}},
  };
  for (const Case& c : cases) EXPECT_EQ(console_chars(c.bursts), c.chars) << c.what;
}

TEST(KeyDecoder, WithoutUtf8HighBytesAreCharactersAsTheyStand) {
  EXPECT_EQ(console_chars({{"\xe9\x82"}}, false), (std::vector<int>{0xE9, 0x82}));
  EXPECT_EQ(console_chars({{"\x1b\xe9\x82"}}, false), (std::vector<int>{0x82}));  // Alt takes one byte
  // The analyzer reads UTF-8 whatever the locale says.
  EXPECT_EQ(decode("\xe9\x82"), Keys{});
}

}  // namespace
}  // namespace tty
