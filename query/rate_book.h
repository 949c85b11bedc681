// What --rate keeps from row to row: the databases' table, what the row of each record shows, and
// the amounts of each band and call length priced so far. One book serves any number of filters.
#pragma once

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/amounts.h"
#include "query/phone_number.h"
#include "query/prefix_table.h"
#include "tariff/config.h"
#include "tariff/pricing.h"

namespace query {

// What the rows show of a record: its columns from area_code to locality, written once, and its band.
struct Found {
  std::string columns;
  std::optional<int> band;  // its index; nothing for a character that is no band
  std::string band_shown;
  int area_code = 0;
  std::string locality;  // as shown, for totals by locality
};

// Why a row of `f`, whose band is none of the rate table's, is not rated.
std::string no_rates_message(const Found& f);

struct RateBook {
  explicit RateBook(const tariff::Configuration& config);

  // The amounts of a call of `minutes` in band `band`, priced once and kept.
  struct Costs {
    bool priced = false;
    std::array<Amount, tariff::period_count> amount;
  };
  const Costs& costs_of(int band, int minutes) {
    Costs& c = costs_[static_cast<std::size_t>(band) * cost_slots + static_cast<std::size_t>(minutes)];
    if (!c.priced) price(c, band, minutes);
    return c;
  }

  // The record `number` is rated by. Nothing when there is none: `known` then holds the columns
  // area_code,prefix,band,locality as far as they are known ("212,344,,"), and `message` why.
  const Found* find(const PhoneNumber& number, std::string& known, std::string& message);

  tariff::RateTable rates;
  PrefixTable table;

 private:
  static constexpr std::size_t cost_slots = static_cast<std::size_t>(tariff::longest_call) + 1;
  void price(Costs& c, int band, int minutes);
  // What the rows show of `record`, of the database of area `area`, described when first asked.
  const Found& found(std::size_t area, const common::PrefixRecord* record);

  // A run rates a few of the records and call lengths, so both tables are filled as rows ask: a
  // start costs no more than the rows it rates. The table of costs comes zeroed from calloc, a
  // zero Costs being one not yet priced, so that the pages of it no row reaches are never touched.
  struct Free {
    void operator()(Costs* c) const { std::free(c); }
  };
  std::vector<std::unique_ptr<Found>> found_;  // by record
  std::unique_ptr<Costs[], Free> costs_;       // by band and minutes
};

}  // namespace query
