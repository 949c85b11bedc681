// Telephone numbers as people write them.
#include "query/phone_number.h"

#include <vector>

namespace query {

namespace {

constexpr std::size_t area_digits = 3;
constexpr std::size_t prefix_digits = 3;
constexpr std::size_t line_digits = 4;

struct Group {
  std::string_view digits;
  bool in_parentheses = false;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The groups of digits of `text` (already trimmed), behind an optional '+' that `plus` tells
// of; false when anything else stands between them.
bool split_groups(std::string_view text, bool& plus, std::vector<Group>& groups) {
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
    groups.push_back(g);
    if (i == text.size()) break;
    // A separator: blanks, one '-' or '.', blanks; after ')' it may be left out.
    const std::size_t sep = i;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '.')) ++i;
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i == sep && !g.in_parentheses) return false;
    if (i == text.size()) return false;  // trimmed, so only a '-' or '.' can end it
  }
  return !groups.empty();
}

}  // namespace

std::optional<PhoneNumber> parse_phone_number(std::string_view text, std::string& error) {
  const std::size_t first = text.find_first_not_of(" \t");
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);
  text = text.substr(0, text.find_last_not_of(" \t") + 1);

  bool plus = false;
  std::vector<Group> groups;
  const auto malformed = [&]() -> std::optional<PhoneNumber> {
    error = "expected " + std::string(number_forms);
    return std::nullopt;
  };
  if (!split_groups(text, plus, groups)) return malformed();

  // The country code: its own group "1", or the first digit of 11 written together.
  bool country = false;
  std::string joined_digits;
  if (groups.size() > 1 && groups[0].digits == "1" && !groups[0].in_parentheses) {
    groups.erase(groups.begin());
    country = true;
  } else if (groups.size() == 1 && groups[0].digits.size() == 11 && groups[0].digits[0] == '1') {
    groups[0].digits.remove_prefix(1);
    country = true;
  }
  if (plus && !country) return malformed();

  std::string digits;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    // Parentheses hold the area code and nothing else.
    if (groups[k].in_parentheses && (k != 0 || groups[k].digits.size() != area_digits)) return malformed();
    digits += groups[k].digits;
    const std::size_t boundary = digits.size();
    if (k + 1 < groups.size() && boundary != area_digits && boundary != area_digits + prefix_digits)
      return malformed();
  }

  PhoneNumber number;
  if (digits.size() == prefix_digits) {
    if (country || groups.size() != 1 || groups[0].in_parentheses) return malformed();
    number.prefix = digits;
  } else if (digits.size() == area_digits + prefix_digits ||
             digits.size() == area_digits + prefix_digits + line_digits) {
    number.area_code = std::stoi(digits.substr(0, area_digits));
    number.prefix = digits.substr(area_digits, prefix_digits);
  } else {
    return malformed();
  }
  if (number.prefix < "200") {
    error = "the prefix " + number.prefix + " is below 200";
    return std::nullopt;
  }
  return number;
}

}  // namespace query
