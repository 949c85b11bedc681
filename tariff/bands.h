// The tariff bands a prefix falls into: '*', 'B', 'C' and 'D', capitals only. Each has its own
// column of rates, in this order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace tariff {

constexpr std::array<char, 4> bands = {'*', 'B', 'C', 'D'};
constexpr int band_count = static_cast<int>(bands.size());

// 0..3 for '*', 'B', 'C', 'D' (exactly these characters); nothing for any other.
constexpr std::optional<int> band_index(char band) {
  for (std::size_t i = 0; i < bands.size(); ++i)
    if (bands[i] == band) return static_cast<int>(i);
  return std::nullopt;
}

constexpr bool is_band(char c) {
  return band_index(c).has_value();
}

}  // namespace tariff
