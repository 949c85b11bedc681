// Localities by name, in any case.
#include "query/find.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "common/cp437.h"
#include "common/locate_file.h"
#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "common/utf8.h"
#include "query/report.h"
#include "query/tvquery.h"

namespace query {

namespace {

// Positions in the configuration's order (312, 708, 815) of the search order 708, 312, 815.
constexpr std::array<std::size_t, 3> search_order = {1, 0, 2};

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

std::string field_text(const char* field, std::size_t size) {
  return common::cp437_to_utf8(std::string_view(field, strnlen(field, size)));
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
  for (const std::size_t area : search_order) {
    const std::optional<std::filesystem::path> path =
        common::locate_data_file(config.database_names[area], config.directory);
    if (!path) continue;
    std::optional<common::DosTextIn> in = common::DosTextIn::open(*path);
    if (!in) continue;
    common::PrefixRecord record{};  // reused, as a search reuses it
    while (common::read_record(*in, record)) {
      std::string_view shown(record.locale.data(), strnlen(record.locale.data(), record.locale.size()));
      const std::size_t end = shown.find_last_not_of(" \t\n\r\v\f");
      shown = shown.substr(0, end == std::string_view::npos ? 0 : end + 1);
      locality.clear();
      for (const unsigned char c : shown) locality += folded(common::cp437_glyph(c));
      if (locality.find(wanted) == std::u32string::npos) continue;
      FoundRecord r;
      r.area_code = std::to_string(tariff::area_codes[area]);
      r.prefix = field_text(record.prefix.data(), record.prefix.size());
      const auto band = static_cast<unsigned char>(record.band[0]);
      r.band = band < 0x20 ? std::string() : common::cp437_to_utf8(std::string_view(record.band.data(), 1));
      r.locality = common::cp437_to_utf8(shown);
      found.push_back(std::move(r));
    }
  }
  return found;
}

int run_find(const tariff::Configuration& config, std::string_view text, bool json, std::ostream& out,
             std::ostream& err) {
  const std::vector<FoundRecord> found = find_localities(config, text);
  std::string doc;
  if (json) {
    doc = "{\n  \"find\": ";
    append_json_string(doc, text);
    doc += ",\n  \"results\": [";
    for (const FoundRecord& r : found) {
      doc += &r == &found.front() ? "\n    {\"area_code\": " : ",\n    {\"area_code\": ";
      append_json_string(doc, r.area_code);
      doc += ", \"prefix\": ";
      append_json_string(doc, r.prefix);
      doc += ", \"band\": ";
      append_json_string(doc, r.band);
      doc += ", \"locality\": ";
      append_json_string(doc, r.locality);
      doc += "}";
    }
    doc += found.empty() ? "]\n}\n" : "\n  ]\n}\n";
  } else {
    for (const FoundRecord& r : found)
      doc += "A.C. " + r.area_code + "   Prefix: " + r.prefix + "   Band: " + r.band +
             "   City: " + r.locality + "\n";
    if (found.empty()) err << "Locality not found!\n";
  }
  out << doc;
  out.flush();
  if (!out) {
    err << "tvquery: the results could not be written\n";
    return exit_no_configuration;
  }
  return found.empty() ? exit_not_found : exit_found;
}

}  // namespace query
