// Localities by name, in any case.
#include "query/find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "common/cp437.h"
#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "common/utf8.h"
#include "query/report.h"
#include "query/tvquery.h"
#include "tariff/area_codes.h"
#include "tariff/shown_field.h"

namespace query {

namespace {

// The lower-case letter of a capital, for every letter code page 437 shows in either case (and
// the capitals of its lower-case letters that it lacks, such as Ê for ê); anything else as it is.
char32_t folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;     // À..Þ but ×
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek capitals
  switch (c) {
    case 0x178:
      return 0xFF;  // Ÿ
    case 0x191:
      return 0x192;  // Ƒ
    case 0xB5:
      return 0x3BC;  // the micro sign is a mu
    case 0x3C2:
      return 0x3C3;  // final sigma
    default:
      return c;
  }
}

}  // namespace

std::vector<FoundRecord> find_localities(const tariff::Configuration& config, std::string_view text) {
  std::u32string wanted;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> cp = common::next_code_point(text, pos);
    if (!cp) return {};  // the command line refuses such text
    wanted += folded(*cp);
  }
  std::vector<FoundRecord> found;
  std::u32string locality;
  for (const std::size_t area : tariff::search_order) {
    std::optional<common::DosTextIn> in = tariff::open_database(config, area);
    if (!in) continue;
    common::PrefixRecord record{};  // reused, as a search reuses it
    while (common::read_record(*in, record)) {
      locality.clear();
      for (const unsigned char c : tariff::locality_text(record)) locality += folded(common::cp437_glyph(c));
      if (locality.find(wanted) == std::u32string::npos) continue;
      tariff::ShownRecord shown = tariff::shown_record(record);
      found.push_back({std::to_string(tariff::area_codes[area]), std::move(shown.prefix),
                       std::move(shown.band), std::move(shown.locality)});
    }
  }
  return found;
}

int run_find(const tariff::Configuration& config, std::string_view text, bool json, std::ostream& out,
             std::ostream& err) {
  const std::vector<FoundRecord> found = find_localities(config, text);
  std::string doc;
  if (json) {
    begin_results_json(doc, "find", text);
    for (const FoundRecord& r : found) {
      doc += &r == &found.front() ? "\n    {" : ",\n    {";
      append_json_members(
          doc, {{"area_code", r.area_code}, {"prefix", r.prefix}, {"band", r.band}, {"locality", r.locality}},
          ", ");
      doc += "}";
    }
    end_results_json(doc, found.empty());
  } else {
    for (const FoundRecord& r : found) doc += heading_line(r.area_code, r.prefix, r.band, r.locality);
    if (found.empty()) err << "Locality not found!\n";
  }
  out << doc;
  return flush_or_report(out, err, found.empty() ? exit_not_found : exit_found);
}

}  // namespace query
