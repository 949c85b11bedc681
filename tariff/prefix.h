// A prefix: the three digits after the area code that a database record is found by. Those below
// 200 reach no exchange, so nothing looks them up or stores them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/prefix_db.h"

namespace tariff {

constexpr int lowest_prefix = 200;
// Tables by prefix value, 000..999.
constexpr std::size_t prefix_value_count = 1000;

// The value of exactly three digits; nothing for any other text.
constexpr std::optional<int> prefix_value(std::string_view text) {
  if (text.size() != static_cast<std::size_t>(common::prefix_width)) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whether a prefix of this value is one a call can have: lowest_prefix or above.
constexpr bool prefix_in_range(int value) {
  return value >= lowest_prefix;
}

}  // namespace tariff
