// The prefix databases read once into a table of the 1000 prefixes per area code.
#include "query/prefix_table.h"

#include <cstring>

#include "common/plain_scan.h"

namespace query {

PrefixTable::PrefixTable(const tariff::Configuration& config) {
  for (auto& area : slots_) area.fill(-1);
  for (std::size_t area = 0; area < slots_.size(); ++area) {
    std::optional<common::DosTextIn> in = tariff::open_database(config, area);
    if (!in) continue;
    // The records in the order find_prefix reads them, one record reused as it reuses it, so a
    // short line keeps the fields it does not reach there as well as here.
    common::PrefixRecord record{};
    common::for_each_record(*in, record, [&](const common::PrefixRecord& r) {
      // Only a field of exactly three digits is a prefix find_prefix can find.
      const std::optional<int> value =
          tariff::prefix_value(std::string_view(r.prefix.data(), strnlen(r.prefix.data(), r.prefix.size())));
      if (!value) return;
      std::int32_t& slot = slots_[area][static_cast<std::size_t>(*value)];
      if (slot >= 0) return;
      slot = static_cast<std::int32_t>(records_.size());
      records_.push_back(r);
    });
  }
}

}  // namespace query
