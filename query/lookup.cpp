// One prefix looked up in every area code's database, priced for the call lengths asked for.
#include "query/lookup.h"

#include "common/prefix_db.h"
#include "tariff/area_codes.h"
#include "tariff/shown_field.h"

namespace query {

// Searches the databases one after another for the prefix and turns each find into a result with
// its costs. A database without the prefix adds nothing, so an empty list means it was found
// nowhere.
std::vector<AreaResult> look_up(const tariff::Configuration& config, std::string_view prefix,
                                std::optional<int> extra_minutes, std::optional<int> area_code) {
  std::vector<AreaResult> results;
  for (const std::size_t i : tariff::search_order) {
    if (area_code && tariff::area_codes[i] != *area_code) continue;
    common::PrefixRecord record{};
    if (!common::find_prefix(prefix, config.database_names[i], record, config.directory)) continue;
    const tariff::ShownRecord shown = tariff::shown_record(record);
    AreaResult r;
    r.area_code = std::to_string(tariff::area_codes[i]);
    r.band = shown.band;
    r.locality = shown.locality;
    const auto price = [&](int minutes) {
      // Priced by the record's own band byte, not by the text shown for it.
      r.costs.push_back({minutes, tariff::price_call(config.rates, record.band[0], minutes)});
    };
    // The extra length comes last, and is priced again even if the table already has it.
    for (const int minutes : tariff::table_minutes) price(minutes);
    if (extra_minutes) price(*extra_minutes);
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace query
