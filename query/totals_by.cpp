// The sums of --by, by value in byte order, and the row of all of them.
#include "query/totals_by.h"

#include "query/rate_columns.h"

namespace query {

// The position of the name found is cast straight to the enum, so total_key_names and TotalKey
// must keep the same order: "band" at index 1 gives TotalKey::band.
std::optional<TotalKey> total_key(std::string_view name) {
  for (std::size_t k = 0; k < total_key_names.size(); ++k)
    if (total_key_names[k] == name) return static_cast<TotalKey>(k);
  return std::nullopt;
}

TotalsBy::Sum& TotalsBy::at(std::string_view value) {
  // The map's transparent std::less<> lets a string_view be looked up as it is; a std::string is
  // built only for a value's first call.
  const auto found = sums_.find(value);
  if (found != sums_.end()) return found->second;
  return sums_.emplace(std::string(value), Sum{}).first->second;
}

void TotalsBy::add_rated(std::string_view value, int minutes, const Amount& cost) {
  // Each call goes into its value's sum and into total_ alike, so the last row needs no second
  // pass.
  for (Sum* s : {&at(value), &total_}) {
    ++s->calls;
    s->minutes += static_cast<std::uint64_t>(minutes);
    s->cost.add(cost);
  }
}

void TotalsBy::add_unrated(std::string_view value) {
  for (Sum* s : {&at(value), &total_}) {
    // An unrated call counts in calls too: two rated and one unrated give calls 3, unrated 1.
    ++s->calls;
    ++s->unrated;
  }
}

void TotalsBy::write_row(std::string& out, std::string_view value, const Sum& sum) {
  append_shown_field(out, value);
  out += ',' + std::to_string(sum.calls) + ',' + std::to_string(sum.minutes) + ',' + sum.cost.text() + ',' +
         std::to_string(sum.unrated) + '\n';
}

void TotalsBy::write(std::string& out) const {
  out.append(total_key_names[static_cast<std::size_t>(key_)]).append(",calls,minutes,cost,unrated\n");
  for (const auto& [value, sum] : sums_) write_row(out, value, sum);
  write_row(out, "total", total_);
}

}  // namespace query
