// The cost of a call in each of the three rate periods, from the rate table.
#pragma once

#include <array>
#include <optional>

#include "tariff/config.h"

namespace tariff {

// The call lengths, in minutes, of the cost table shown for every prefix found.
constexpr std::array<int, 5> table_minutes = {1, 15, 30, 45, 60};

// Dollars per period, in the order "$$$", "$$", "$"; kept as the float values, never rounded.
using call_cost = std::array<float, period_count>;

// The cost of a call of `minutes` whole minutes (at least 1): the first-minute rate plus the
// additional-minute rate for every further minute, in cents, made dollars. Nothing for a
// character that is no band: there are no rates for it.
std::optional<call_cost> price_call(const RateTable& rates, char band, int minutes);

}  // namespace tariff
