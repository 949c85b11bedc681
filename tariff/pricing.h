// The cost of a call in each of the three rate periods, from the rate table.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "tariff/config.h"
#include "tariff/periods.h"

namespace tariff {

// The longest call, in minutes: what tarivon's Compute window takes, 99 hours and 99 minutes.
constexpr int longest_call = 99 * 60 + 99;

// A call length as typed: digits only, their value from 1 to longest_call; nothing for any other
// text. Inline: the rating of calls reads one for every row.
constexpr std::optional<int> parse_minutes(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > longest_call) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return value;
}

// The call lengths, in minutes, of the cost table shown for every prefix found.
constexpr std::array<int, 5> table_minutes = {1, 15, 30, 45, 60};

// Dollars per period, in the order of period_names; kept as the float values, never rounded.
using call_cost = std::array<float, period_count>;

// The cost of a call of `minutes` whole minutes (at least 1): the first-minute rate plus the
// additional-minute rate for every further minute, in cents, made dollars. Nothing for a
// character that is no band: there are no rates for it.
std::optional<call_cost> price_call(const RateTable& rates, char band, int minutes);

}  // namespace tariff
