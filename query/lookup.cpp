// One prefix looked up in every area code's database, priced for the call lengths asked for.
#include "query/lookup.h"

#include "common/cp437.h"
#include "common/prefix_db.h"
#include "tariff/area_codes.h"
#include "tariff/shown_field.h"

namespace query {

std::vector<AreaResult> look_up(const tariff::Configuration& config, std::string_view prefix,
                                std::optional<int> extra_minutes, std::optional<int> area_code) {
  std::vector<AreaResult> results;
  for (const std::size_t i : tariff::search_order) {
    if (area_code && tariff::area_codes[i] != *area_code) continue;
    common::PrefixRecord record{};
    if (!common::find_prefix(prefix, config.database_names[i], record, config.directory)) continue;
    AreaResult r;
    r.area_code = std::to_string(tariff::area_codes[i]);
    // A control byte in the band field is a line end or a NUL, never a band; tarivon shows none.
    const auto band = static_cast<unsigned char>(record.band[0]);
    r.band = band < 0x20 ? std::string() : common::cp437_to_utf8(std::string_view(record.band.data(), 1));
    r.locality = tariff::field_text(record.locale);
    const auto price = [&](int minutes) {
      r.costs.push_back({minutes, tariff::price_call(config.rates, record.band[0], minutes)});
    };
    for (const int minutes : tariff::table_minutes) price(minutes);
    if (extra_minutes) price(*extra_minutes);
    results.push_back(std::move(r));
  }
  return results;
}

}  // namespace query
