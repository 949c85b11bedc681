// The three prefix databases read once into a table of the 1000 prefixes per area code.
#include "query/prefix_table.h"

#include "common/locate_file.h"

namespace query {

namespace {

bool is_three_digits(const common::PrefixRecord& r) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return digit(r.prefix[0]) && digit(r.prefix[1]) && digit(r.prefix[2]) && r.prefix[3] == '\0';
}

}  // namespace

PrefixTable::PrefixTable(const tariff::Configuration& config) {
  for (auto& area : slots_) area.fill(-1);
  for (std::size_t area = 0; area < config.database_names.size(); ++area) {
    const std::optional<std::filesystem::path> path =
        common::locate_data_file(config.database_names[area], config.directory);
    if (!path) continue;
    std::optional<common::DosTextIn> in = common::DosTextIn::open(*path);
    if (!in) continue;
    // The records in the order find_prefix reads them, one record reused as it reuses it, so a
    // short line keeps the fields it does not reach there as well as here.
    common::PrefixRecord record{};
    while (common::read_record(*in, record)) {
      if (!is_three_digits(record)) continue;
      const int n = (record.prefix[0] - '0') * 100 + (record.prefix[1] - '0') * 10 + (record.prefix[2] - '0');
      std::int32_t& slot = slots_[area][static_cast<std::size_t>(n)];
      if (slot >= 0) continue;
      slot = static_cast<std::int32_t>(records_.size());
      records_.push_back(record);
    }
  }
}

}  // namespace query
