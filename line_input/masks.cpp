// What each mask character of the masked line input takes, and the case rules.
#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "line_input/line_input.h"

namespace kit {

namespace {

// Letters and digits are the ASCII ones only: codes from 128 up are neither.
bool is_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(unsigned char c) {
  return common::ascii::is_digit(static_cast<char>(c));
}
bool is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_reserved(unsigned char c) {
  // NUL counts as not reserved, so masks F and W take it.
  return c != 0 && reserved_chars.find(static_cast<char>(c)) != std::string_view::npos;
}
bool in(std::string_view set, unsigned char c) {
  return set.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Judges one character by itself, neither its position nor its neighbours, and converts nothing:
// A, L, U and M take the same set. An engaged false is a refused character, an empty result an
// unknown mask, so test has_value() before the value.
std::optional<bool> mask_takes(char mask, unsigned char c) {
  switch (mask) {
    case '#':
      return is_digit(c);
    case '%':
      return is_digit(c) || c == ' ';
    case '9':
      return is_digit(c) || in("+-.", c);
    case '*':
      // Codes from 127 up and controls are refused here, though mask ? takes them.
      return c >= 32 && c <= 126;
    case '?':
      return true;
    case 'A':
    case 'L':
    case 'U':
    case 'M':
      return is_letter(c) || c == ' ';
    case 'D':
      return is_digit(c) || in("-/", c);
    case 'H':
      return is_hex(c);
    case 'P':
    case 'X':
      return is_letter(c) || is_digit(c) || c == ' ';
    case 'T':
      return is_digit(c) || in("()- ", c);
    case 'Y':
      return in("YNyn", c);
    case 'F':
      return !is_reserved(c);
    case 'W':
      // Both wildcards are in reserved_chars, so they have to be let back in.
      return !is_reserved(c) || c == '*' || c == '?';
    default:
      return std::nullopt;
  }
}

unsigned char mixed_case(std::string_view text_before, unsigned char c) {
  // The empty test must come first, as back() needs a character. Only the last one counts: after
  // "NEW-" a y becomes Y, after "NEW" it becomes y.
  bool word_start = text_before.empty() || in(" ,-./_", static_cast<unsigned char>(text_before.back()));
  const char typed = static_cast<char>(c);
  return static_cast<unsigned char>(word_start ? common::ascii::to_upper(typed)
                                               : common::ascii::to_lower(typed));
}

}  // namespace kit
