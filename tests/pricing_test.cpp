// Call pricing: first minute plus further minutes, summed in double, rounded once to float dollars.
#include "tariff/pricing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using tariff::price_call;
using tariff::RateTable;

std::string shown(float dollars) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$%-4.2f", static_cast<double>(dollars));
  return buf;
}

// Band 'C' (index 2) priced at `first` / `additional` cents in every period.
RateTable band_c(float first, float additional) {
  RateTable t;
  for (int p = 0; p < tariff::period_count; ++p) {
    t.first_minute[p][2] = first;
    t.additional_minute[p][2] = additional;
  }
  return t;
}

TEST(PriceCall, WorkedExamplesShowTheirAmounts) {
  struct Case {
    float first, additional;
    int minutes;
    const char* expected;
  };
  const Case cases[] = {
      {25, 10, 1, "$0.25"},
      {25, 10, 15, "$1.65"},
      {25, 10, 30, "$3.15"},
      {25, 10, 45, "$4.65"},
      {25, 10, 60, "$6.15"},
      {25, 10, 90, "$9.15"},
      {12.5f, 7.5f, 15, "$1.17"},  // 117.5 cents, just below
      {0, 0, 1, "$0.00"},
      {0, 0, 60, "$0.00"},
      {25, 99, 1, "$0.25"},  // one minute: no additional rate
      // Summed and divided in double, rounded once: 0.1 + 44 x 3.6 cents is 158.4999958, which a sum
      // in float, or cents rounded to float before the division, make 158.5 ($1.59).
      {0.1f, 3.6f, 45, "$1.58"},
  };

  for (const Case& c : cases) {
    auto cost = price_call(band_c(c.first, c.additional), 'C', c.minutes);
    ASSERT_TRUE(cost);
    for (int p = 0; p < tariff::period_count; ++p)
      EXPECT_EQ(shown((*cost)[p]), c.expected)
          << c.first << "/" << c.additional << " cents, " << c.minutes << " min";
  }
  // The 32-bit amount itself, not a rounded one: the float nearest 1.175.
  EXPECT_EQ((*price_call(band_c(12.5f, 7.5f), 'C', 15))[0], 1.175f);
}

TEST(PriceCall, EachBandAndPeriodUsesItsOwnRates) {
  RateTable t;
  for (int p = 0; p < tariff::period_count; ++p)
    for (int b = 0; b < 4; ++b) {
      t.first_minute[p][b] = static_cast<float>(100 * (b + 1) + 10 * p);
      t.additional_minute[p][b] = static_cast<float>(b + 1);
    }
  const char bands[] = {'*', 'B', 'C', 'D'};
  for (int b = 0; b < 4; ++b) {
    auto cost = price_call(t, bands[b], 11);
    ASSERT_TRUE(cost);
    for (int p = 0; p < tariff::period_count; ++p)
      EXPECT_FLOAT_EQ((*cost)[p], (100.0f * (b + 1) + 10 * p + 10.0f * (b + 1)) / 100);
  }
}

TEST(PriceCall, CharacterThatIsNoBandHasNoRates) {
  RateTable t = band_c(25, 10);
  for (char c : {'b', 'c', 'd', '\n', '\0', ' ', 'A', 'E', '1'}) EXPECT_FALSE(price_call(t, c, 5)) << int(c);
}

}  // namespace
