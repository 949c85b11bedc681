// The length of a call as call records give it, in seconds, and the whole minutes it is billed.
#pragma once

#include <optional>
#include <string_view>

#include "common/ascii.h"
#include "tariff/pricing.h"

namespace query {

constexpr int longest_call_seconds = tariff::longest_call * 60;

// Every minute begun is billed: 61 seconds are 2 minutes, and 0 seconds (a call not answered) none.
constexpr int billed_minutes(int seconds) {
  return (seconds + 59) / 60;
}

// A whole number of seconds from 0 to the longest call, blanks around it allowed.
constexpr std::optional<int> parse_seconds(std::string_view text) {
  text = common::ascii::trim(text);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (!common::ascii::is_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > longest_call_seconds) return std::nullopt;
  }
  return value;
}

}  // namespace query
