// tvquery --rate --by KEY: one row of sums per value of the key instead of the rows, in memory
// that grows with the number of values, never with the number of rows.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "query/amounts.h"

namespace query {

enum class TotalKey { area_code, band, locality, period, date, month, number };
constexpr std::array<std::string_view, 7> total_key_names = {"area_code", "band",  "locality", "period",
                                                             "date",      "month", "number"};

std::optional<TotalKey> total_key(std::string_view name);

class TotalsBy {
 public:
  explicit TotalsBy(TotalKey key) : key_(key) {}

  TotalKey key() const { return key_; }

  // A call under `value`: rated, with its minutes and cost, or not.
  void add_rated(std::string_view value, int minutes, const Amount& cost);
  void add_unrated(std::string_view value);

  // KEY,calls,minutes,cost,unrated, a row per value in byte order, then the total.
  void write(std::string& out) const;

 private:
  struct Sum {
    std::uint64_t calls = 0;
    std::uint64_t minutes = 0;
    std::uint64_t unrated = 0;
    AmountSum cost;
  };
  Sum& at(std::string_view value);
  static void write_row(std::string& out, std::string_view value, const Sum& sum);

  TotalKey key_;
  std::map<std::string, Sum, std::less<>> sums_;
  Sum total_;
};

}  // namespace query
