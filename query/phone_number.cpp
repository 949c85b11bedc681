// Telephone numbers as people write them.
#include "query/phone_number.h"

#include <array>
#include <span>

#include "common/ascii.h"
#include "tariff/prefix.h"

namespace query {

namespace {

constexpr std::size_t area_digits = 3;
constexpr std::size_t prefix_digits = 3;
constexpr std::size_t line_digits = 4;

struct Group {
  std::string_view digits;
  bool in_parentheses = false;
};

using common::ascii::is_digit;

bool is_blank(char c) {
  return common::ascii::is_in(c, common::ascii::blanks);
}

// More groups than a number with its country code and line has cannot make a number.
constexpr std::size_t most_groups = 4;

struct Groups {
  std::array<Group, most_groups> list;
  std::size_t count = 0;
};

// The groups of digits of `text` (already trimmed), behind an optional '+' that `plus` tells
// of; false when anything else stands between them, or when there are too many. Nothing is
// allocated: the rating filter reads a number for every row.
bool split_groups(std::string_view text, bool& plus, Groups& groups) {
  std::size_t i = 0;
  plus = !text.empty() && text[0] == '+';
  if (plus) ++i;
  while (i < text.size()) {
    Group g;
    if (text[i] == '(') {
      g.in_parentheses = true;
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i == start) return false;
    g.digits = text.substr(start, i - start);
    if (g.in_parentheses) {
      if (i == text.size() || text[i] != ')') return false;
      ++i;
    }
    if (groups.count == most_groups) return false;
    groups.list[groups.count++] = g;
    if (i == text.size()) break;
    // A separator: blanks, one '-' or '.', blanks; after ')' it may be left out.
    const std::size_t sep = i;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '.')) ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == sep && !g.in_parentheses) return false;
    if (i == text.size()) return false;  // trimmed, so only a '-' or '.' can end it
  }
  return groups.count > 0;
}

// The layouts most lists write a whole number in, each a pattern of digits ('D') and the other
// characters as they stand: these are read at once, any other text the long way. Every one is
// a form the long way reads the same.
constexpr std::array<std::string_view, 4> common_layouts = {"DDD-DDD-DDDD", "DDDDDDDDDD", "(DDD) DDD-DDDD",
                                                            "+1 DDD DDD DDDD"};

// The ten digits of `text` when it has one of the common layouts.
bool common_layout(std::string_view text, std::array<char, 10>& digits) {
  for (const std::string_view layout : common_layouts) {
    if (text.size() != layout.size()) continue;
    std::size_t n = 0;
    bool fits = true;
    for (std::size_t i = 0; fits && i < layout.size(); ++i) {
      if (layout[i] == 'D') {
        fits = is_digit(text[i]);
        digits[n++] = text[i];
      } else {
        fits = text[i] == layout[i];
      }
    }
    if (fits) return true;
  }
  return false;
}

// The number read, when its prefix is one a database can hold.
std::optional<PhoneNumber> in_range(PhoneNumber number, std::string& error) {
  if (tariff::prefix_in_range(*tariff::prefix_value(number.prefix))) return number;
  error = "the prefix " + number.prefix + " is below 200";
  return std::nullopt;
}

}  // namespace

std::optional<PhoneNumber> parse_phone_number(std::string_view text, std::string& error) {
  text = common::ascii::trim(text, common::ascii::blanks);

  if (std::array<char, 10> d{}; common_layout(text, d)) {
    PhoneNumber number;
    number.area_code = (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
    number.prefix.assign(d.data() + area_digits, prefix_digits);
    return in_range(std::move(number), error);
  }

  bool plus = false;
  Groups groups;
  const auto malformed = [&]() -> std::optional<PhoneNumber> {
    error = "expected " + std::string(number_forms);
    return std::nullopt;
  };
  if (!split_groups(text, plus, groups)) return malformed();

  // The country code: its own group "1", or the first digit of 11 written together.
  std::span<Group> g(groups.list.data(), groups.count);
  bool country = false;
  if (g.size() > 1 && g[0].digits.size() == 1 && g[0].digits[0] == '1' && !g[0].in_parentheses) {
    g = g.subspan(1);
    country = true;
  } else if (g.size() == 1 && g[0].digits.size() == 11 && g[0].digits[0] == '1') {
    g[0].digits.remove_prefix(1);
    country = true;
  }
  if (plus && !country) return malformed();

  constexpr std::size_t longest = area_digits + prefix_digits + line_digits;
  std::array<char, longest> digits{};
  std::size_t count = 0;
  for (std::size_t k = 0; k < g.size(); ++k) {
    // Parentheses hold the area code and nothing else.
    if (g[k].in_parentheses && (k != 0 || g[k].digits.size() != area_digits)) return malformed();
    if (g[k].digits.size() > longest - count) return malformed();
    g[k].digits.copy(digits.data() + count, g[k].digits.size());
    count += g[k].digits.size();
    if (k + 1 < g.size() && count != area_digits && count != area_digits + prefix_digits) return malformed();
  }

  PhoneNumber number;
  if (count == prefix_digits) {
    if (country || g.size() != 1 || g[0].in_parentheses) return malformed();
    number.prefix.assign(digits.data(), prefix_digits);
  } else if (count == area_digits + prefix_digits || count == longest) {
    number.area_code = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    number.prefix.assign(digits.data() + area_digits, prefix_digits);
  } else {
    return malformed();
  }
  return in_range(std::move(number), error);
}

}  // namespace query
