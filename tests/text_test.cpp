// UTF-8 and code page 437: the strict decoder on malformed input, the table both ways, whole texts;
// the ASCII blanks and case.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/ascii.h"
#include "common/cp437.h"
#include "common/shown_text.h"
#include "common/utf8.h"

namespace {

// The bytes in a heap block of exactly their size, so that a read past them is a fault the
// address sanitizer reports (a string literal or std::string has a NUL behind it).
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes) : size_(bytes.size()), data_(new char[bytes.size()]) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

TEST(Utf8, DecodesEachLengthUpToItsBounds) {
  struct Case {
    std::string_view bytes;
    char32_t code_point;
  };
  const Case cases[] = {
      {"A", U'A'},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xC3\xA9", 0xE9},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xE2\x95\x91", 0x2551},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const Case& c : cases) {
    const ExactBytes bytes(c.bytes);
    std::size_t pos = 0;
    EXPECT_EQ(common::next_code_point(bytes.view(), pos), std::optional<char32_t>(c.code_point))
        << common::shown_text(c.bytes);
    EXPECT_EQ(pos, c.bytes.size()) << common::shown_text(c.bytes);

    std::string encoded;
    common::append_utf8(encoded, c.code_point);
    EXPECT_EQ(encoded, c.bytes);
  }
}

// The key decoders read as many bytes as the lead announces: none behind a byte no character starts with.
TEST(Utf8, LengthAnnouncedByEachLead) {
  const std::pair<unsigned char, int> leads[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
      {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
  };
  for (const auto& [lead, length] : leads) EXPECT_EQ(common::utf8_length(lead), length) << int{lead};
}

// Each is refused with the position left where it was, and nothing behind the bytes is read.
TEST(Utf8, RefusesMalformedSequences) {
  struct Case {
    const char* why;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"stray continuation byte", "\x80"},
      {"stray last continuation byte", "\xBF"},
      {"C0 starts only overlong forms", "\xC0\x80"},
      {"C1 starts only overlong forms", "\xC1\xBF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"overlong U+07FF", "\xE0\x9F\xBF"},
      {"overlong U+FFFF", "\xF0\x8F\xBF\xBF"},
      {"first surrogate", "\xED\xA0\x80"},
      {"last surrogate", "\xED\xBF\xBF"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"lead FF", "\xFF"},
      {"two bytes cut short", "\xC3"},
      {"three bytes cut short after one", "\xE2"},
      {"three bytes cut short after two", "\xE2\x95"},
      {"four bytes cut short after three", "\xF0\x9F\x98"},
      {"ASCII in place of the second byte",
       "\xC3"
       "A"},
      {"ASCII in place of the third byte",
       "\xE2\x95"
       "A"},
      {"a new lead in place of the last byte", "\xF0\x9F\x98\xC3"},
  };
  for (const Case& c : cases) {
    const ExactBytes bytes(c.bytes);
    std::size_t pos = 0;
    EXPECT_EQ(common::next_code_point(bytes.view(), pos), std::nullopt) << c.why;
    EXPECT_EQ(pos, 0u) << c.why;
  }
  // From a position inside the text, and at its end.
  const ExactBytes text("A\xE2\x95");
  std::size_t pos = 1;
  EXPECT_EQ(common::next_code_point(text.view(), pos), std::nullopt);
  EXPECT_EQ(pos, 1u);
  pos = 3;
  EXPECT_EQ(common::next_code_point(text.view(), pos), std::nullopt);
}

// Over every code point and every two-, three- and four-byte sequence: a sequence is taken exactly
// when it is the shortest form of a code point that is no surrogate.
TEST(Utf8, TakesExactlyTheShortestFormOfEachCodePoint) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string encoded;
    common::append_utf8(encoded, cp);
    std::size_t pos = 0;
    ASSERT_EQ(common::next_code_point(encoded, pos), std::optional<char32_t>(cp)) << static_cast<long>(cp);
    ASSERT_EQ(pos, encoded.size()) << static_cast<long>(cp);
  }
  struct Span {
    int length, first_lead, last_lead, first_rest, last_rest;
    long taken;
  };
  const Span spans[] = {
      {2, 0xC0, 0xDF, 0x00, 0xFF, 0x800 - 0x80},
      {3, 0xE0, 0xEF, 0x00, 0xFF, 0x10000 - 0x800 - 0x800},
      {4, 0xF0, 0xF7, 0x80, 0xBF, 0x110000 - 0x10000},
  };
  for (const Span& s : spans) {
    long taken = 0;
    const int rest_count = s.last_rest - s.first_rest + 1;
    long combinations = 1;
    for (int i = 1; i < s.length; ++i) combinations *= rest_count;
    for (int lead = s.first_lead; lead <= s.last_lead; ++lead) {
      for (long n = 0; n < combinations; ++n) {
        std::string bytes(1, static_cast<char>(lead));
        for (long k = n, i = 1; i < s.length; ++i, k /= rest_count)
          bytes += static_cast<char>(s.first_rest + k % rest_count);
        std::size_t pos = 0;
        const std::optional<char32_t> cp = common::next_code_point(bytes, pos);
        if (!cp) continue;
        ++taken;
        std::string again;
        common::append_utf8(again, *cp);
        ASSERT_EQ(again, bytes) << common::shown_text(bytes);
      }
    }
    EXPECT_EQ(taken, s.taken) << s.length << " bytes";
  }
}

TEST(Cp437, EveryByteButNulComesBackFromItsGlyph) {
  EXPECT_EQ(common::cp437_from_unicode(0), -1);
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(common::cp437_from_unicode(common::cp437_unicode[static_cast<std::size_t>(b)]), b) << b;
  // The controls have no byte of their own: their positions show glyphs.
  for (char32_t control : {U'\t', U'\n', U'\x1B', U'\x7F'})
    EXPECT_EQ(common::cp437_from_unicode(control), -1);
  EXPECT_EQ(common::cp437_from_unicode(0x20AC), -1);  // the euro sign came after code page 437
}

TEST(Cp437, TextBetweenCp437AndUtf8) {
  EXPECT_EQ(common::cp437_to_utf8(std::string_view("\x00\x01\xB0"
                                                   "A\x82\xFF",
                                                   6)),
            " \xE2\x98\xBA\xE2\x96\x91"
            "A\xC3\xA9\xC2\xA0");

  // With a replacement: each character without a byte, and each byte that is no UTF-8 (here a box
  // character cut short at the very end), becomes the replacement.
  const ExactBytes cut_short("\xE2\x95\x91 \xE2\x82\xAC\t\xE2\x95");
  EXPECT_EQ(common::utf8_to_cp437(cut_short.view(), '?'),
            "\xBA ???"
            "?");

  // Without one: the text up to the first failure, and what failed.
  struct Case {
    std::string_view utf8;
    std::string bytes;
    bool complete;
    std::optional<char32_t> unmapped;
  };
  const Case cases[] = {
      {"Z\xC3\xBCrich \xE2\x95\x91", "Z\x81rich \xBA", true, std::nullopt},
      {"ab\xE2\x82\xAC"
       "c",
       "ab", false, 0x20AC},
      {"a\tb", "a", false, U'\t'},
      {"ab\xC3", "ab", false, std::nullopt},
      {"\xED\xA0\x80", "", false, std::nullopt},
  };
  for (const Case& c : cases) {
    const ExactBytes bytes(c.utf8);
    const common::Cp437Conversion got = common::utf8_to_cp437_exact(bytes.view());
    EXPECT_EQ(got.bytes, c.bytes) << common::shown_text(c.utf8);
    EXPECT_EQ(got.complete, c.complete) << common::shown_text(c.utf8);
    EXPECT_EQ(got.unmapped, c.unmapped) << common::shown_text(c.utf8);
  }
}

// UTF-8 text and CP437 bytes shown in a message: the same \xNN for a control byte, each in its encoding.
TEST(ShownText, ControlsEscapedInBothEncodings) {
  struct Case {
    std::string_view in;
    std::string text;   // read as UTF-8
    std::string bytes;  // read as CP437
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a\x1B[2Jb", "a\\x1B[2Jb", "a\\x1B[2Jb"},
      {"\x7F", "\\x7F", "\\x7F"},
      {"\xC3\xA9", "\xC3\xA9", "\xE2\x94\x9C\xE2\x8C\x90"},
      {"\xC2\x9B", "\\xC2\\x9B", "\xE2\x94\xAC\xC2\xA2"},
      {"\xE2\x95", "\\xE2\\x95", "\xCE\x93\xC3\xB2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::shown_text(c.in), c.text) << c.text;
    EXPECT_EQ(common::shown_bytes(c.in), c.bytes) << c.text;
  }
}

TEST(Ascii, TrimsOnlyTheBlanksOfItsSet) {
  namespace ascii = common::ascii;
  struct Case {
    std::string_view text, set, trimmed;
  };
  const Case cases[] = {
      {"  A B  ", ascii::spaces, "A B"},
      {"\tA\t", ascii::spaces, "\tA\t"},  // a tab is no padding
      {" \tA \t", ascii::blanks, "A"},
      {"A\r\n", ascii::blanks, "A\r\n"},
      {"A\r\n\v\f", ascii::white_space, "A"},
      {"   ", ascii::spaces, ""},
      {"", ascii::blanks, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ascii::trim(c.text, c.set), c.trimmed) << c.text;
  EXPECT_EQ(ascii::trim_left("  A  ", ascii::spaces), "A  ");
  EXPECT_EQ(ascii::trim_right("  A  ", ascii::spaces), "  A");
}

TEST(Ascii, CaseOfAToZAlone) {
  namespace ascii = common::ascii;
  for (const char c : {'a', 'm', 'z'}) EXPECT_EQ(ascii::to_upper(c), c - 'a' + 'A');
  for (const char c : {'A', 'M', 'Z'}) EXPECT_EQ(ascii::to_lower(c), c - 'A' + 'a');
  // The neighbours of the letters, and bytes from 0x80 (letters of code page 437 or UTF-8), stay.
  for (const char c : {'@', '[', '`', '{', '\x82', '\xC3', '\0'}) {
    EXPECT_EQ(ascii::to_upper(c), c) << int(c);
    EXPECT_EQ(ascii::to_lower(c), c) << int(c);
  }
  EXPECT_TRUE(ascii::equals_in_any_case("NuMbEr", "number"));
  EXPECT_FALSE(ascii::equals_in_any_case("numbers", "number"));
}

}  // namespace
