// tvdb export: the records of a database, as the programs read them, as CSV in UTF-8.
#include "dbtool/export.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/plain_scan.h"
#include "common/shown_text.h"
#include "dbtool/csv.h"
#include "dbtool/tvdb.h"
#include "tariff/shown_field.h"

namespace dbtool {

namespace {

using common::load8;
constexpr std::size_t width = common::record_width;  // 27
constexpr std::size_t prefix_at = common::locale_width;
constexpr std::size_t band_at = common::locale_width + common::prefix_width;
constexpr std::size_t disk_width = width + 2;  // with CR LF
// What the reader is topped up to before the records in its buffer are taken: whole blocks of records,
// so that each read, like the search's, fills whole cache lines.
constexpr std::size_t fill_size = 64 * disk_width;

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

constexpr std::uint64_t has_zero_byte(std::uint64_t v) {
  return (v - ones) & ~v & highs;
}

// True when each of the eight bytes is printable ASCII (0x20 to 0x7E) other than ',' and '"': text that
// goes into CSV unquoted and into UTF-8 unchanged.
constexpr bool copyable(std::uint64_t v) {
  const std::uint64_t below_blank = (v - ones * 0x20) & ~v;
  const std::uint64_t above_tilde = (v + ones) | v;
  return ((below_blank | above_tilde) & highs) == 0 && has_zero_byte(v ^ (ones * ',')) == 0 &&
         has_zero_byte(v ^ (ones * '"')) == 0;
}

// The length of the 23-byte locality at p without its trailing blanks; p[0] is no blank.
std::size_t trimmed_locale(const char* p) {
  constexpr std::uint64_t blanks = ones * ' ';
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t at : {std::size_t{15}, std::size_t{7}, std::size_t{0}})
      if (const std::uint64_t w = load8(p + at) ^ blanks)
        return at + static_cast<std::size_t>(63 - std::countl_zero(w)) / 8 + 1;
  }
  std::size_t n = common::locale_width;
  while (n > 1 && p[n - 1] == ' ') --n;
  return n;
}

// The row of the plain record at p where copying is all the rule does: every byte printable ASCII
// other than ',' and '"', and neither the locality nor the prefix starting with a blank (CSV quotes a
// field that does). Trailing blanks are dropped as the rule drops them. False, with nothing written,
// for any other record.
bool append_copied_row(OutBuffer& csv, const char* p) {
  if (!(copyable(load8(p)) && copyable(load8(p + 8)) && copyable(load8(p + 16)) && copyable(load8(p + 19))))
    return false;
  if (p[0] == ' ' || p[prefix_at] == ' ') return false;
  char* const out = csv.room(64);
  std::size_t n = common::prefix_width;
  std::memcpy(out, p + prefix_at, common::prefix_width);
  while (p[prefix_at + n - 1] == ' ') --n;
  out[n++] = ',';
  std::memcpy(out + n, p, common::locale_width);
  n += trimmed_locale(p);
  out[n++] = ',';
  if (p[band_at] != ' ') out[n++] = p[band_at];
  out[n++] = '\n';
  csv.commit(n);
  return true;
}

}  // namespace

void append_record_row(OutBuffer& csv, const common::PrefixRecord& record) {
  thread_local std::string row;  // kept from row to row: no allocation per row
  row.clear();
  append_csv_field(row, tariff::field_text(record.prefix));
  row.push_back(',');
  append_csv_field(row, tariff::field_text(record.locale));
  row.push_back(',');
  append_csv_field(row, tariff::field_text(record.band));
  row.push_back('\n');
  csv.append(row);
}

void export_rows_per_record(common::DosTextIn& in, OutBuffer& csv) {
  for (;;) {
    // A fresh record each time: a short last line would otherwise keep fields of the one before.
    common::PrefixRecord record{};
    if (!common::read_record(in, record)) return;
    append_record_row(csv, record);
  }
}

void export_rows(common::DosTextIn& in, OutBuffer& csv) {
  common::PrefixRecord record{};
  while (in.fill_raw(fill_size)) {
    const std::span<const char> raw = in.raw();
    const char* const begin = raw.data();
    const char* const end = begin + raw.size();
    const char* p = begin;
    for (;;) {
      const auto left = static_cast<std::size_t>(end - p);
      if (left >= disk_width && p[width] == '\r' && p[width + 1] == '\n' && append_copied_row(csv, p)) {
        p += disk_width;
        continue;
      }
      const std::size_t length = common::plain_record_length(p, left);
      if (length == 0) break;
      common::plain_record_fields(p, record);
      append_record_row(csv, record);
      p += length;
    }
    in.take_raw(static_cast<std::size_t>(p - begin));
    if (p != begin) continue;  // the buffer is topped up and the records behind taken the same way
    // Something unusual comes next (a short or long line, a CR inside, Ctrl-Z, the end): one record
    // the careful way, then back to the buffer.
    common::PrefixRecord careful{};
    if (!common::read_record(in, careful)) return;
    append_record_row(csv, careful);
  }
}

int run_export(std::string_view file, std::ostream& out, std::ostream& err) {
  std::string why;
  std::optional<common::DosTextIn> in = open_database(file, why);
  if (!in) {
    err << "tvdb: cannot read " << common::shown_text(file) << ": " << why << "\n";
    return exit_usage;
  }
  OutBuffer csv(out);
  csv.append("prefix,locality,band\n");
  export_rows(*in, csv);
  if (in->failed()) {
    csv.flush();
    err << "tvdb: reading " << common::shown_text(file) << " failed; the CSV is incomplete\n";
    return exit_usage;
  }
  if (!csv.flush()) {
    err << "tvdb: the CSV could not be written\n";
    return exit_failed;
  }
  return exit_ok;
}

}  // namespace dbtool
