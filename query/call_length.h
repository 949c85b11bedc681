// The length of a call as call records give it, in seconds, and the whole minutes it is billed.
#pragma once

#include <optional>
#include <string_view>

#include "query/tvquery.h"

namespace query {

constexpr int longest_call_seconds = longest_call * 60;

// Every minute begun is billed: 61 seconds are 2 minutes, and 0 seconds (a call not answered) none.
constexpr int billed_minutes(int seconds) {
  return (seconds + 59) / 60;
}

namespace length_text {
constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A whole number from 0 to `largest`, blanks around it allowed.
constexpr std::optional<int> whole_number(std::string_view text, int largest) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > largest) return std::nullopt;
  }
  return value;
}
}  // namespace length_text

// A whole number of minutes from 1 to the longest call, blanks around it allowed.
constexpr std::optional<int> parse_minutes(std::string_view text) {
  const std::optional<int> value = length_text::whole_number(text, longest_call);
  if (value && *value < 1) return std::nullopt;
  return value;
}

// A whole number of seconds from 0 to the longest call, blanks around it allowed.
constexpr std::optional<int> parse_seconds(std::string_view text) {
  return length_text::whole_number(text, longest_call_seconds);
}

}  // namespace query
