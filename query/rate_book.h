// The table of the three databases made ready for rating: what a row shows of each record, the
// record a number is rated by, and the amounts of a call, priced once per band and length.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/amount.h"
#include "query/phone_number.h"
#include "query/prefix_table.h"
#include "tariff/config.h"

namespace query {

// What the rows show of a record: "area code,prefix,band,locality", and the band's rates.
struct Found {
  std::string columns;
  std::optional<int> band;
  std::string band_shown;
  int area_code = 0;
  std::string locality;
};

struct RateBook {
  explicit RateBook(const tariff::Configuration& config);

  // The record `number` is rated by. Nothing when there is none: `known` then holds the columns
  // area_code,prefix,band,locality as far as they are known, and `message` why.
  const Found* find(const PhoneNumber& number, std::string& known, std::string& message) const;

  // The amounts of a call of `minutes` in band `band`, priced once and kept.
  struct Costs {
    bool priced = false;
    std::array<Amount, tariff::period_count> amount;
  };
  const Costs& costs_of(int band, int minutes);

  tariff::RateTable rates;
  PrefixTable table;
  std::vector<Found> found;  // by record
  std::vector<Costs> costs;  // by band and minutes
};

}  // namespace query
