// The tariff's rules as every program applies them: which text is a prefix, and the record that
// typed text makes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tariff/prefix.h"
#include "tariff/shown_field.h"
#include "tariff/typed_record.h"

namespace {

TEST(Prefix, ExactlyThreeDigitsFromTwoHundred) {
  struct Case {
    const char* text;
    std::optional<int> value;
    bool in_range;
  };
  const Case cases[] = {
      {"200", 200, true},  {"999", 999, true}, {"199", 199, false}, {"000", 0, false},  {"20", {}, false},
      {"2000", {}, false}, {" 20", {}, false}, {"2a0", {}, false},  {"20/", {}, false}, {"", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tariff::prefix_value(c.text), c.value);
    EXPECT_EQ(c.value && tariff::prefix_in_range(*c.value), c.in_range);
  }
}

TEST(TypedBand, BandLettersInEitherCaseOnly) {
  for (const char c : {'*', 'B', 'C', 'D'}) EXPECT_EQ(tariff::typed_band(c), c);
  for (const char c : {'b', 'c', 'd'}) EXPECT_EQ(tariff::typed_band(c), c - 'a' + 'A');
  for (const char c : {'a', 'A', 'e', 'E', 'z', '+', ' ', '\0', '\x82'})
    EXPECT_FALSE(tariff::typed_band(c)) << int(c);
}

// A record with these fields as read: each up to its size, the rest NUL.
common::PrefixRecord record_of(std::string_view locale, std::string_view prefix, char band) {
  common::PrefixRecord r{};
  locale.copy(r.locale.data(), r.locale.size() - 1);
  prefix.copy(r.prefix.data(), r.prefix.size() - 1);
  r.band[0] = band;
  return r;
}

TEST(ShownRecord, UpToTheNulWithoutTrailingWhiteSpaceAndNoControlByteForABand) {
  using namespace std::string_literals;
  struct Case {
    std::string locale, prefix;
    char band;
    tariff::ShownRecord shown;  // prefix, locality, band
  };
  const Case cases[] = {
      {"OAK PARK               ", "344", 'B', {"344", "OAK PARK", "B"}},
      {"  LEADING", "344", '*', {"344", "  LEADING", "*"}},
      {"M\x82LAN \xE1", "344", 'C', {"344", "M\xC3\xA9LAN \xC3\x9F", "C"}},  // code page 437 letters
      {"SHORT\n\0OLD FIELD"s, "50\n", '\0', {"50", "SHORT", ""}},  // a short line's end, what a NUL hides
      {"\0HIDDEN"s, "50 ", '\x01', {"50", "", ""}},                // a control byte is no band to show
      {" \t\r\n",
       "\t34",
       '\x7F',
       {"\xE2\x97\x8B"
        "34",
        "", "\xE2\x8C\x82"}},  // a tab in front is a glyph
      {"X", "344", '\xB0', {"344", "X", "\xE2\x96\x91"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale + "|" + c.prefix);
    const common::PrefixRecord r = record_of(c.locale, c.prefix, c.band);
    const tariff::ShownRecord shown = tariff::shown_record(r);
    EXPECT_EQ(shown.prefix, c.shown.prefix);
    EXPECT_EQ(shown.locality, c.shown.locality);
    EXPECT_EQ(shown.band, c.shown.band);
  }
}

// The record as it goes on the disk, without its line end.
std::string laid_out(const common::PrefixRecord& r) {
  return std::string(r.locale.data()) + r.prefix.data() + r.band[0];
}

TEST(TypedRecord, CapitalsFromAToZPaddedToTheField) {
  struct Case {
    const char* prefix;
    std::string locality;
    char band;
    std::string record;
  };
  const Case cases[] = {
      {"200", "abcdefghijklmnopqrstuvw", 'b', "ABCDEFGHIJKLMNOPQRSTUVW200B"},
      {"201", "xyz", '*', "XYZ                    201*"},
      {"202", "", 'd', "                       202D"},
      // Only a to z change: other ASCII and code page 437 letters (0x82, 0x84) stay as typed.
      {"203", "a`{z\x82\x84@[", 'C', "A`{Z\x82\x84@[               203C"},
      {"204", "leading  and\tTab", 'B', "LEADING  AND\tTAB       204B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locality);
    const common::PrefixRecord r = tariff::typed_record(c.prefix, c.locality, c.band);
    EXPECT_EQ(laid_out(r), c.record);
    EXPECT_EQ(r.locale[common::locale_width], '\0');
    EXPECT_EQ(r.band[1], '\0');
  }
}

}  // namespace
