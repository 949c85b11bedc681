// The cost of a call in each of the three rate periods, from the rate table.
#include "tariff/pricing.h"

namespace tariff {

std::optional<call_cost> price_call(const RateTable& rates, char band, int minutes) {
  std::optional<int> b = band_index(band);
  if (!b) return std::nullopt;
  call_cost cost{};
  for (int p = 0; p < period_count; ++p) {
    // Summed in double and rounded to float once, so 117.5 cents shows as the 1.17 of the float
    // just below 1.175, the same on every machine.
    double cents = static_cast<double>(rates.first_minute[p][*b]);
    // A one-minute call has no additional minutes: an infinite additional rate must not make it 0 × inf.
    if (minutes > 1)
      cents += static_cast<double>(minutes - 1) * static_cast<double>(rates.additional_minute[p][*b]);
    cost[p] = static_cast<float>(cents / 100.0);
  }
  return cost;
}

}  // namespace tariff
