// TARIVON.CFG as the tests, the benchmarks and the fuzzers write it.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "tariff/area_codes.h"
#include "tariff/bands.h"
#include "tariff/config.h"

namespace test {

// One band's rates in cents, each for the three periods from the dearest: the first minute, then
// each further minute. Text, so that a test may write what is no number, or none a float holds.
struct BandRates {
  std::array<std::string, tariff::period_count> first;
  std::array<std::string, tariff::period_count> additional;
};
using Rates = std::array<BandRates, tariff::band_count>;

// The database names in the file's order of area codes, then the rates band by band. Each line
// says what it holds before its '='; the programs read only what follows it.
inline std::string config_text(const std::array<std::string, tariff::area_count>& names, const Rates& rates) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += std::to_string(tariff::area_codes[i]) + " database=" + names[i] + "\r\n";
  for (std::size_t b = 0; b < rates.size(); ++b) {
    const std::string band(1, tariff::bands[b]);
    for (const std::string& r : rates[b].first) text += band + " first minute=" + r + "\r\n";
    for (const std::string& r : rates[b].additional) text += band + " each further minute=" + r + "\r\n";
  }
  return text;
}

// Rates that count up a cent a line from `first`, for runs that need rates but no particular ones.
inline Rates counting_rates(int first) {
  Rates rates;
  for (BandRates& band : rates) {
    for (std::string& r : band.first) r = std::to_string(first++);
    for (std::string& r : band.additional) r = std::to_string(first++);
  }
  return rates;
}

}  // namespace test
