// What --rate keeps from row to row.
#include "query/rate_book.h"

#include <new>
#include <type_traits>

#include "common/cp437.h"
#include "query/rate_columns.h"
#include "tariff/area_codes.h"
#include "tariff/pricing.h"
#include "tariff/shown_field.h"
#include "tariff/texts.h"

namespace query {

namespace {

// Resolves a telephone number to a database record, the record to the columns its rows show, and a
// band and call length to amounts. The last two are worked out when first asked for and then kept,
// so repeated numbers and lengths cost only a table access. Lookups therefore change the book.
Found describe(const common::PrefixRecord& record, int area_code) {
  const tariff::ShownRecord shown = tariff::shown_record(record);
  Found f;
  f.columns = std::to_string(area_code) + ",";
  append_shown_field(f.columns, shown.prefix);
  f.columns += ',';
  append_shown_field(f.columns, shown.band);
  f.columns += ',';
  append_shown_field(f.columns, shown.locality);
  f.band = tariff::band_index(record.band[0]);
  f.band_shown = shown.band;
  f.area_code = area_code;
  f.locality = shown.locality;
  return f;
}

}  // namespace

std::string no_rates_message(const Found& f) {
  return "band " + (f.band_shown.empty() ? std::string("(none)") : f.band_shown) + " has no rates";
}

// Zero bytes are a Costs not yet priced: no text, no length, no value.
static_assert(std::is_trivially_copyable_v<RateBook::Costs> &&
              std::is_trivially_destructible_v<RateBook::Costs>);

// The table must be built before found_, which takes one empty slot per record; members are
// initialised in the order the header declares them. A cost stands at band * cost_slots + minutes,
// so minutes may run from 0 to longest_call.
RateBook::RateBook(const tariff::Configuration& config)
    : rates(config.rates),
      table(config),
      found_(table.records().size()),
      costs_(static_cast<Costs*>(
          std::calloc(static_cast<std::size_t>(tariff::band_count) * cost_slots, sizeof(Costs)))) {
  if (!costs_) throw std::bad_alloc();
}

// Each Found has its own allocation and found_ never grows, so the reference holds as long as the
// book does.
const Found& RateBook::found(std::size_t area, const common::PrefixRecord* record) {
  std::unique_ptr<Found>& f = found_[table.index_of(record)];
  if (!f) f = std::make_unique<Found>(describe(*record, tariff::area_codes[area]));
  return *f;
}

// With an area code only that database is asked, and a miss there does not try the others.
const Found* RateBook::find(const PhoneNumber& number, std::string& known, std::string& message) {
  if (number.area_code) {
    const std::optional<std::size_t> area = tariff::area_index(*number.area_code);
    const common::PrefixRecord* r = area ? table.find(*area, number.prefix) : nullptr;
    if (r) return &found(*area, r);
    known = tariff::area_code_text(*number.area_code) + "," + number.prefix + ",,";
    message =
        area ? "prefix " + number.prefix + " is not in the database of " + std::to_string(*number.area_code)
             : tariff::unknown_area_message(*number.area_code);
    return nullptr;
  }
  // A bare prefix rates only where one database alone holds it.
  const Found* f = nullptr;
  std::size_t holding = 0;
  std::string holders;  // their area codes, for the message
  for (const std::size_t area : tariff::search_order)
    if (const common::PrefixRecord* r = table.find(area, number.prefix)) {
      holders += (holders.empty() ? "" : ", ") + std::to_string(tariff::area_codes[area]);
      // Only the first holder is described; the search goes on to count and name the rest.
      if (!f) f = &found(area, r);
      ++holding;
    }
  // With two holders f is set but not returned: it then only tells "several" from "none" for the
  // message.
  if (holding == 1) return f;
  known = "," + number.prefix + ",,";
  message = f ? "prefix " + number.prefix + " is in the databases of " + holders + ": give the area code"
              : "prefix " + number.prefix + " is in none of the databases";
  return nullptr;
}

// The band is an index into tariff::bands, as Found::band holds it, not the band's character. The
// flag is set last, once the amount of every period is in place.
void RateBook::price(Costs& c, int band, int minutes) {
  const std::optional<tariff::call_cost> cost =
      tariff::price_call(rates, tariff::bands[static_cast<std::size_t>(band)], minutes);
  for (std::size_t p = 0; p < c.amount.size(); ++p) c.amount[p] = make_amount((*cost)[p]);
  c.priced = true;
}

}  // namespace query
