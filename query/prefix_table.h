// The prefix databases read once into a table of the 1000 prefixes per area code, for lookups by
// the million: each gives exactly the record common::find_prefix finds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/prefix_db.h"
#include "tariff/config.h"
#include "tariff/prefix.h"

namespace query {

class PrefixTable {
 public:
  // Reads the databases named in `config` (the names left after check_databases); a database
  // that cannot be read holds nothing.
  explicit PrefixTable(const tariff::Configuration& config);

  // The first record of the database of area `area` (its position in tariff::area_codes) whose
  // prefix field is `prefix` (three digits, or their value), as find_prefix finds it.
  const common::PrefixRecord* find(std::size_t area, std::string_view prefix) const {
    return find(area, (prefix[0] - '0') * 100 + (prefix[1] - '0') * 10 + (prefix[2] - '0'));
  }
  const common::PrefixRecord* find(std::size_t area, int prefix_value) const {
    const std::int32_t at = slots_[area][static_cast<std::size_t>(prefix_value)];
    return at < 0 ? nullptr : &records_[static_cast<std::size_t>(at)];
  }
  // The record's position in records(), for tables of their own kept beside it.
  std::size_t index_of(const common::PrefixRecord* record) const {
    return static_cast<std::size_t>(record - records_.data());
  }
  const std::vector<common::PrefixRecord>& records() const { return records_; }

 private:
  std::array<std::array<std::int32_t, tariff::prefix_value_count>, tariff::area_count> slots_;
  std::vector<common::PrefixRecord> records_;  // only the first of each prefix
};

}  // namespace query
