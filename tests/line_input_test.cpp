// The masked line input on a scripted console: what each mask, set, option and key does to buffer and echo.
#include "line_input/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_console.h"

namespace {

using test::ScriptedConsole;

// One call of line_input: the keys go in; the result, the final buffer and all console output are
// compared. The tables write the result as a number: 0 for Enter, 1 for Escape or the end of the
// input, 2 for an invalid format. The text behind what is not owned and must outlive the check.
struct Case {
  const char* what;
  std::string format;
  std::string keys;  // one key per byte; the input ends after the last
  int result;
  std::string buffer;
  // Erasures are part of the expected output: one erased cell stands here as "\b \b".
  std::string echo;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedConsole console(c.keys);
    // Starts non-empty so that a case expecting "" proves the old content was cleared, after
    // Escape and an invalid format too.
    std::string buffer = "stale";
    int result = kit::line_input(console, buffer, c.format);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(buffer, c.buffer);
    EXPECT_EQ(console.output(), c.echo);
  }
}

// The format has one more position than keys typed, so no refused key is hidden by a full entry.
Case mask_row(char mask, std::string typed, std::string taken, std::string echo = "") {
  // For '#' and the seven keys "5a -x9\x80" the format is eight '#', so Enter closes a partial
  // entry. An empty echo means "same as taken", so a row cannot expect an empty output; the 'P'
  // row passes its three blanks outright.
  return {"mask", std::string(typed.size() + 1, mask), typed + "\r", kit::line_entered,
          taken,  echo.empty() ? taken : echo};
}

TEST(LineInput, EachMaskTakesItsCharacters) {
  std::vector<Case> cases = {
      mask_row('#', "5a -x9\x80", "59"),
      mask_row('%', "5a -9 ", "5 9 "),
      mask_row('9', "1+-.a /,", "1+-."),
      mask_row('*', "a~ \x1f\x7f\x80!", "a~ !"),
      // A typed control character is echoed as data, never acted on (the console draws its glyph).
      mask_row('?', "a\x01\x7f\x80\xff \t", "a\x01\x7f\x80\xff \t", "a^A^?\x80\xff ^I"),
      mask_row('A', "aZ 5\x80-", "aZ "),
      mask_row('L', "aZ 5", "az "),
      mask_row('U', "aZ 5", "AZ "),
      mask_row('M', "jOHN dOE", "John Doe"),
      mask_row('D', "1-/a.", "1-/"),
      mask_row('H', "09afAFgG", "09afAF"),
      mask_row('P', "a1 -", "a1 ", "   "),
      mask_row('X', "a1 -_\x80", "a1 "),
      mask_row('T', "1()- x.", "1()- "),
      mask_row('Y', "YNynxZ", "YNyn"),
      mask_row('F', "*?;,=+<>|/[]\"a.:\\\x80", "a.:\\\x80"),
      mask_row('W', "*?;,=+<>|/[]\"a", "*?a"),
  };
  // Set only now, when the strings have reached their final place in the vector: a pointer taken
  // inside mask_row would not survive the copy into it. check takes the vector by reference, so
  // the pointers stay good.
  for (Case& c : cases) c.what = c.format.c_str();
  check(cases);
}

// A set fills one position, <...> with a listed and [...] with an unlisted character. In "<;,>[;]"
// the keys ";;," give ";,": the first ';' fills the first set, the second is refused by [;], and
// ',' is taken.
TEST(LineInput, SetsTakeListedOrUnlistedCharactersCaseCounting) {
  check({
      {"listed only", "<*BCDbcd>", "xa*\r", 0, "*", "*"},
      {"case counts", "<B>", "bB\r", 0, "B", "B"},
      {"one position: later keys ignored", "<*BCDbcd>", "bB\r", 0, "b", "b"},
      {"unlisted", "[abc]", "abcd\r", 0, "d", "d"},
      {"empty exclusion takes anything", "[]", "\x01\r", 0, "\x01", "^A"},
      {"reserved characters listed", "<;,>[;]", ";;,\r", 0, ";,", ";,"},
  });
}

// The order of the letters in a group does not count: "!LU!" still ends in upper case. Conversion
// comes before the set is asked, so under U the key 'b' fits <B>, while under L the key 'B'
// becomes 'b' and is refused.
TEST(LineInput, OptionsConvertInTheOrderMixedLowerUpper) {
  check({
      {"U", "!U!???", "aBc\r", 0, "ABC", "ABC"},
      {"L", "!L!???", "aBc\r", 0, "abc", "abc"},
      {"M", "!M!????????", "jOHN dOE\r", 0, "John Doe", "John Doe"},
      {"M after , - . / _", "!M!???????????", "a,b-c.d/e_f\r", 0, "A,B-C.D/E_F", "A,B-C.D/E_F"},
      {"M then U", "!MU!???", "aBc\r", 0, "ABC", "ABC"},
      {"M then L", "!ML!???", "ABC\r", 0, "abc", "abc"},
      {"L then U", "!LU!???", "aBc\r", 0, "ABC", "ABC"},
      {"U before the set decides", "!U!<B>", "b\r", 0, "B", "B"},
      {"L before the set decides", "!L!<B>", "B\r", 0, "", ""},
      {"P hides the echo", "'pw: '!P!???", "abc\r", 0, "abc", "pw:    "},
      {"toggled twice is off", "!U!!U!??", "ab\r", 0, "ab", "ab"},
      {"from that point on", "?!U!?", "ab\r", 0, "aB", "aB"},
      {"no conversion above 127", "!U!?", "\xe9\r", 0, "\xe9", "\xe9"},
  });
}

// R and E are on at the start, so naming them switches them off. The split literals keep "\x1b"
// and "\0" from swallowing the digit 2 as part of the escape, and the explicit length 4 carries
// the NUL into the string.
TEST(LineInput, EnterAndEscapeFollowOptionsRAndE) {
  check({
      {"Enter takes a partial entry", "'P: '###", "12\r", 0, "12", "P: 12"},
      {"Enter takes an empty entry", "'P: '###", "\r", 0, "", "P: "},
      {"R off: Enter waits for a full entry", "!R!###", "1\r23\r", 0, "123", "123"},
      {"Escape empties the buffer, echo stays", "'P: '###", "12\x1b", 1, "", "P: 12"},
      {"E off: Escape ignored", "!E!###",
       "1\x1b"
       "2\r",
       0, "12", "12"},
      {"end of input is Escape even with E off", "!E!###", "1", 1, "", "1"},
      {"full entry ignores other keys", "###", "1234a\r", 0, "123", "123"},
      {"key without a character ignored", "###",
       std::string("1\0"
                   "2\r",
                   4),
       0, "12", "12"},
  });
}

TEST(LineInput, LiteralsAppearWhenReachedAndCopyUnderC) {
  check({
      {"literal behind a position", "#'-'#", "12\r", 0, "12", "1-2"},
      {"double quotes, other quote inside", "\"it's \"#", "1\r", 0, "1", "it's 1"},
      {"blank is no position", "# #", "12\r", 0, "12", "12"},
      {"C copies literals", "!C!'(' # ')'", "1\r", 0, "(1)", "(1)"},
      {"only literals: full at once", "'hello'", "x\r", 0, "", "hello"},
      {"nothing shown after Enter", "'P: '#", "1\r", 0, "1", "P: 1"},
  });
}

// In the "--" case, '1' prints "1--", Backspace clears three cells, and '2' prints "2--". In
// "?!U!?" the second Backspace steps back over the group, so 'c' stays lower case and 'd' is
// converted again.
TEST(LineInput, BackspaceErasesLastCharacterWithItsLiteralsAndOptions) {
  check({
      {"ignored at the start", "'P: '###", "\b1\r", 0, "1", "P: 1"},
      {"two digits, one erased", "'P: '###", "12\b\r", 0, "1", "P: 12\b \b"},
      {"literal behind it erased too", "#'--'#",
       "1\b"
       "2\r",
       0, "2", "1--\b \b\b \b\b \b2--"},
      {"copied literal leaves the buffer", "!C!#'-'#",
       "1\b"
       "3\r",
       0, "3-", "1-\b \b\b \b3-"},
      {"option groups toggled back", "?!U!?", "ab\b\bcd\r", 0, "cD", "aB\b \b\b \bcD"},
      {"full entry takes keys again", "##",
       "12\b"
       "3\r",
       0, "13", "12\b \b3"},
      {"password erase", "!P!??", "ab\b\r", 0, "a", "  \b \b"},
  });
}

// A mask or set is judged when a key is tried on it, a literal or option group as soon as the
// entry gets there. So "'P: '#Q" with Enter alone gives 0, and an invalid format leaves the buffer
// empty even after '1' was taken.
TEST(LineInput, InvalidFormatGivesTwoWhenReached) {
  check({
      {"unknown mask when a key is typed", "'P: '#Q#", "1x", 2, "", "P: 1"},
      {"unknown mask not reached", "'P: '#Q", "\r", 0, "", "P: "},
      {"unknown mask, Escape still escapes", "Q", "\x1b", 1, "", ""},
      {"unclosed literal", "'P: ###", "1\r", 2, "", ""},
      {"unclosed literal behind a position", "'P: '#'x", "1\r", 2, "", "P: 1"},
      {"unclosed option group", "'P: '!C###", "1\r", 2, "", "P: "},
      {"unknown option letter", "!X!###", "1\r", 2, "", ""},
      {"lower-case option letter", "!u!###", "1\r", 2, "", ""},
      {"unclosed set when a key is typed", "'P: '<abc", "a", 2, "", "P: "},
  });
}

TEST(LineInput, StopsReadingOnceTheFormatIsInvalidAtTheStart) {
  ScriptedConsole console("1\r");
  std::string buffer;
  EXPECT_EQ(kit::line_input(console, buffer, "'P: ###"), kit::line_invalid);
  // Both '1' and Enter are still unread: the unclosed literal stands before the first position, so
  // it is met before a key is needed.
  EXPECT_EQ(console.keys_left(), 2u);
}

}  // namespace
