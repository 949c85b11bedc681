// ASCII text rules the programs share: the sets of blanks, trimming by them, and case for a to z
// only (a byte of code page 437 or UTF-8 from 0x80 is no letter to change).
#pragma once

#include <string_view>

namespace common::ascii {

// A space alone: the padding of a fixed-width field, and all that trims a database name.
constexpr std::string_view spaces = " ";
// A space or a tab: what stands between the words and the fields of a line.
constexpr std::string_view blanks = " \t";
// White space as the C library sees it: blanks, line ends and the rest of the format controls.
constexpr std::string_view white_space = " \t\n\v\f\r";

// Written as loops over the few bytes of a set, which inline, rather than library searches: the
// rating of calls trims several fields of every row.
constexpr bool is_in(char c, std::string_view set) {
  for (const char s : set)
    if (s == c) return true;
  return false;
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::string_view trim_left(std::string_view s, std::string_view set = blanks) {
  while (!s.empty() && is_in(s.front(), set)) s.remove_prefix(1);
  return s;
}

constexpr std::string_view trim_right(std::string_view s, std::string_view set = blanks) {
  while (!s.empty() && is_in(s.back(), set)) s.remove_suffix(1);
  return s;
}

constexpr std::string_view trim(std::string_view s, std::string_view set = blanks) {
  return trim_right(trim_left(s, set), set);
}

constexpr char to_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` is `lower` (written in small letters) in any case of its letters.
constexpr bool equals_in_any_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (to_lower(text[i]) != lower[i]) return false;
  return true;
}

// Whether two texts are the same but for the case of their letters a to z ("MON" and "Mon").
constexpr bool same_in_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

}  // namespace common::ascii
