// The table of the databases made ready for rating.
#include "query/rate_book.h"

#include <cstring>

#include "common/cp437.h"
#include "query/csv_field.h"
#include "query/rate_filter.h"
#include "query/tvquery.h"
#include "tariff/area_codes.h"
#include "tariff/pricing.h"

namespace query {

namespace {

Found describe(const common::PrefixRecord& record, int area_code) {
  Found f;
  f.columns = std::to_string(area_code) + ",";
  append_csv_field(
      f.columns, std::string_view(record.prefix.data(), strnlen(record.prefix.data(), record.prefix.size())));
  f.columns += ',';
  // A control byte in the band field is a line end or a NUL, never a band: none is shown.
  const auto band = static_cast<unsigned char>(record.band[0]);
  f.band_shown = band < 0x20 ? std::string() : common::cp437_to_utf8(std::string_view(record.band.data(), 1));
  append_csv_field(f.columns, f.band_shown);
  f.columns += ',';
  std::string_view locality(record.locale.data(), strnlen(record.locale.data(), record.locale.size()));
  const std::size_t end = locality.find_last_not_of(" \t\n\r\v\f");
  f.locality = common::cp437_to_utf8(locality.substr(0, end == std::string_view::npos ? 0 : end + 1));
  append_csv_field(f.columns, f.locality);
  f.band = tariff::band_index(record.band[0]);
  f.area_code = area_code;
  return f;
}

}  // namespace

RateBook::RateBook(const tariff::Configuration& config) : rates(config.rates), table(config) {
  // Each record belongs to the area whose table holds it.
  found.resize(table.records().size());
  for (const std::size_t area : tariff::search_order)
    for (int n = 0; n < 1000; ++n) {
      const char p[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                         static_cast<char>('0' + n % 10)};
      if (const common::PrefixRecord* r = table.find(area, std::string_view(p, 3)))
        found[table.index_of(r)] = describe(*r, tariff::area_codes[area]);
    }
  costs.resize(static_cast<std::size_t>(tariff::band_count) * (longest_call + 1));
}

const Found* RateBook::find(const PhoneNumber& number, std::string& known, std::string& message) const {
  if (number.area_code) {
    const std::optional<std::size_t> area = tariff::area_index(*number.area_code);
    const common::PrefixRecord* r = area ? table.find(*area, number.prefix) : nullptr;
    if (r) return &found[table.index_of(r)];
    known = std::to_string(*number.area_code) + "," + number.prefix + ",,";
    message =
        area ? "prefix " + number.prefix + " is not in the database of " + std::to_string(*number.area_code)
             : "area code " + std::to_string(*number.area_code) + " is not one of 708, 312 and 815";
    return nullptr;
  }
  // A bare prefix rates only where one database alone holds it.
  const Found* f = nullptr;
  std::string holders;
  for (const std::size_t area : tariff::search_order)
    if (const common::PrefixRecord* r = table.find(area, number.prefix)) {
      holders += (holders.empty() ? "" : ", ") + std::to_string(tariff::area_codes[area]);
      if (!f) f = &found[table.index_of(r)];
    }
  if (f && holders.find(',') == std::string::npos) return f;
  known = "," + number.prefix + ",,";
  if (!f) {
    message = "prefix " + number.prefix + " is in none of the databases";
    return nullptr;
  }
  message = "prefix " + number.prefix + " is in the databases of " + holders + ": give the area code";
  return nullptr;
}

const RateBook::Costs& RateBook::costs_of(int band, int minutes) {
  Costs& c = costs[static_cast<std::size_t>(band) * (longest_call + 1) + static_cast<std::size_t>(minutes)];
  if (!c.priced) {
    const std::optional<tariff::call_cost> cost =
        tariff::price_call(rates, tariff::bands[static_cast<std::size_t>(band)], minutes);
    for (std::size_t p = 0; p < c.amount.size(); ++p) c.amount[p] = make_amount((*cost)[p]);
    c.priced = true;
  }
  return c;
}

std::shared_ptr<RateBook> make_rate_book(const tariff::Configuration& config) {
  return std::make_shared<RateBook>(config);
}

}  // namespace query
