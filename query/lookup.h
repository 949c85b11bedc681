// One prefix looked up in every area code's database, priced for the call lengths asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/config.h"
#include "analyzer/pricing.h"

namespace query {

// The call lengths every result shows, as tarivon's cost table does.
constexpr int table_minutes[] = {1, 15, 30, 45, 60};

struct CostRow {
  int minutes = 0;
  std::optional<analyzer::call_cost> cost;  // nothing for a band without rates
};

struct AreaResult {
  std::string area_code;
  std::string band;      // as shown: UTF-8, empty for a line end or NUL left in the field
  std::string locality;  // trailing white space removed, UTF-8
  std::vector<CostRow> costs;
};

// Searches the databases in tarivon's order, 708, 312, 815 (only the one of `area_code` when
// given), and prices each find for table_minutes and then `extra_minutes` when given.
std::vector<AreaResult> look_up(const analyzer::Configuration& config, std::string_view prefix,
                                std::optional<int> extra_minutes, std::optional<int> area_code = std::nullopt);

// The position of an area code in the configuration's order (312, 708, 815); nothing for another.
std::optional<std::size_t> area_index(int area_code);

}  // namespace query
