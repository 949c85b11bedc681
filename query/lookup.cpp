// One prefix looked up in every area code's database, priced for the call lengths asked for.
#include "query/lookup.h"

#include <array>

#include "common/prefix_db.h"
#include "kit/cp437.h"

namespace query {

namespace {

// Positions in the configuration's order (312, 708, 815) of the search order 708, 312, 815.
constexpr std::array<std::size_t, 3> search_order = {1, 0, 2};

std::string shown_text(const char* field) {
  std::string_view text(field);
  const std::size_t end = text.find_last_not_of(" \t\n\r\v\f");
  return kit::cp437_to_utf8(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

std::vector<AreaResult> look_up(const analyzer::Configuration& config, std::string_view prefix,
                                std::optional<int> extra_minutes, std::optional<int> area_code) {
  std::vector<AreaResult> results;
  for (const std::size_t i : search_order) {
    if (area_code && analyzer::config_area_codes[i] != *area_code) continue;
    common::PrefixRecord record{};
    if (!common::find_prefix(prefix, config.database_names[i], record)) continue;
    AreaResult r;
    r.area_code = std::to_string(analyzer::config_area_codes[i]);
    // A control byte in the band field is a line end or a NUL, never a band; tarivon shows none.
    const auto band = static_cast<unsigned char>(record.band[0]);
    r.band = band < 0x20 ? std::string() : kit::cp437_to_utf8(std::string_view(record.band.data(), 1));
    r.locality = shown_text(record.locale.data());
    const auto price = [&](int minutes) {
      r.costs.push_back({minutes, analyzer::price_call(config.rates, record.band[0], minutes)});
    };
    for (const int minutes : table_minutes) price(minutes);
    if (extra_minutes) price(*extra_minutes);
    results.push_back(std::move(r));
  }
  return results;
}

std::optional<std::size_t> area_index(int area_code) {
  for (std::size_t i = 0; i < analyzer::config_area_codes.size(); ++i)
    if (analyzer::config_area_codes[i] == area_code) return i;
  return std::nullopt;
}

}  // namespace query
