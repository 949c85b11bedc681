// One prefix looked up in every area code's database, priced for the call lengths asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tariff/config.h"
#include "tariff/pricing.h"

namespace query {

struct CostRow {
  int minutes = 0;
  std::optional<tariff::call_cost> cost;  // nothing for a band without rates
};

struct AreaResult {
  std::string area_code;
  std::string band;  // as tariff::shown_record shows them
  std::string locality;
  std::vector<CostRow> costs;
};

// Searches the databases in tarivon's order, tariff::search_order (only the one of `area_code` when
// given), and prices each find for tariff::table_minutes and then `extra_minutes` when given.
std::vector<AreaResult> look_up(const tariff::Configuration& config, std::string_view prefix,
                                std::optional<int> extra_minutes,
                                std::optional<int> area_code = std::nullopt);

}  // namespace query
