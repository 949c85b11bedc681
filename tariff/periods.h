// The rate periods: each band has a first-minute and an additional-minute rate in each, and every
// cost is shown for each, in this order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tariff {

constexpr int period_count = 3;
constexpr std::array<std::string_view, period_count> period_names = {"$$$", "$$", "$"};

// The position in period_names of a period's name; nothing for any other text.
constexpr std::optional<std::size_t> period_index(std::string_view name) {
  for (std::size_t p = 0; p < period_names.size(); ++p)
    if (period_names[p] == name) return p;
  return std::nullopt;
}

}  // namespace tariff
