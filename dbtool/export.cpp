// tvdb export: the records of a database, as the programs read them, as CSV in UTF-8.
#include "dbtool/export.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/csv.h"
#include "common/plain_scan.h"
#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "dbtool/out_buffer.h"
#include "dbtool/tvdb.h"
#include "tariff/shown_field.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dbtool {

namespace {

constexpr std::size_t width = common::record_width;  // 27
constexpr std::size_t prefix_at = common::locale_width;
constexpr std::size_t band_at = common::locale_width + common::prefix_width;
constexpr std::size_t disk_width = width + 2;  // with CR LF
// What the reader is topped up to before the records in its buffer are taken: whole blocks of records,
// so that each read, like the search's, fills whole cache lines.
constexpr std::size_t fill_size = 64 * disk_width;

// What copying a record takes: the lengths of its prefix and locality without their trailing blanks.
struct Copyable {
  std::size_t prefix, locale;
};

#if defined(__SSE2__)
// The 27 bytes at p as two vectors (bytes 0-15 and 11-26), each compare giving a bit a byte. False
// when a byte is outside printable ASCII or is ',' or '"' (text that goes into CSV unquoted and into
// UTF-8 unchanged), or when the locality or the prefix starts with a blank or the band is one (CSV
// quotes such a field).
bool copyable(const char* p, Copyable& c) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 11));
  const auto unusual = [](__m128i v) {
    // Below a blank, or 0x80 and up (below a blank as signed bytes), or 0x7F, ',' or '"'.
    const __m128i low =
        _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)));
    const __m128i csv =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, csv)));
  };
  const __m128i blank = _mm_set1_epi8(' ');
  const std::uint32_t blanks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, blank))) |
                               static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, blank))) << 11;
  if ((unusual(a) | unusual(b)) != 0 || (blanks & (1u | 1u << prefix_at | 1u << band_at)) != 0) return false;
  const std::uint32_t locale_chars = ~blanks & ((1u << common::locale_width) - 1);
  const std::uint32_t prefix_chars = ~blanks >> prefix_at & ((1u << common::prefix_width) - 1);
  c.locale = static_cast<std::size_t>(32 - std::countl_zero(locale_chars));
  c.prefix = static_cast<std::size_t>(32 - std::countl_zero(prefix_chars));
  return true;
}
#else
bool copyable(const char* p, Copyable& c) {
  for (std::size_t i = 0; i < width; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b < 0x20 || b > 0x7E || b == ',' || b == '"') return false;
  }
  if (p[0] == ' ' || p[prefix_at] == ' ' || p[band_at] == ' ') return false;
  c.locale = common::locale_width;
  while (p[c.locale - 1] == ' ') --c.locale;
  c.prefix = common::prefix_width;
  while (p[prefix_at + c.prefix - 1] == ' ') --c.prefix;
  return true;
}
#endif

// The row of the plain record at p where copying is all the rule does (see copyable), the trailing
// blanks dropped as the rule drops them. False, with nothing written, for any other record.
bool append_copied_row(OutBuffer& csv, const char* p) {
  Copyable c;
  if (!copyable(p, c)) return false;
  char* const out = csv.room(64);
  std::memcpy(out, p + prefix_at, common::prefix_width);
  std::size_t n = c.prefix;
  out[n++] = ',';
  std::memcpy(out + n, p, common::locale_width);
  n += c.locale;
  out[n++] = ',';
  out[n++] = p[band_at];
  out[n++] = '\n';
  csv.commit(n);
  return true;
}

}  // namespace

void append_record_row(OutBuffer& csv, const common::PrefixRecord& record) {
  thread_local std::string row;  // kept from row to row: no allocation per row
  const tariff::ShownRecord shown = tariff::shown_record(record);
  row.clear();
  common::append_csv_field(row, shown.prefix);
  row.push_back(',');
  common::append_csv_field(row, shown.locality);
  row.push_back(',');
  common::append_csv_field(row, shown.band);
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
