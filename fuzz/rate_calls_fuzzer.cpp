// Fuzzes tvquery --rate on call records under its options: --columns (by name or by number),
// --cdr asterisk, --split and --by KEY, against a copy of the sample data.
// - Every line that is not blank gives one row: the header, a rated row, or a row with an error;
//   each has the input's columns and those added, a cost exactly where the call was rated.
// - The columns moved about (each row of the header's width, and the column numbers --columns
//   gives, moved the same way) give the same added columns in every row and the same totals.
// - The totals of --by are the sums of the rows the same input gives without it: key by key for
//   the keys that stand in a row's added columns, and in the total row for every key.
//
// Input: one byte of options (1 --columns, 2 --cdr asterisk, 4 --split, bits 3 to 5 the key of
// --by counted from 1, 0 for none), one for how the columns move, then with --columns its value
// up to the first LF, then the CSV.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/csv.h"
#include "fuzz/check.h"
#include "fuzz/rate_input.h"
#include "query/call_columns.h"
#include "query/call_rows.h"
#include "query/rate_filter.h"
#include "query/totals_by.h"
#include "query/tvquery.h"
#include "tariff/period_week.h"

namespace {

using fuzz::check;
using fuzz::Line;
using fuzz::read_row;
using query::CallOptions;

constexpr std::size_t added = 8;  // the columns of query::added_columns
namespace added_at {
enum : std::size_t { area_code, prefix, band, locality, period, minutes, cost, error };
}

struct Rated {
  std::string out;
  std::uint64_t unrated = 0;
  int stop_code = 0;
};

Rated rate(const std::shared_ptr<query::RateBook>& book, std::string_view input, const CallOptions& options) {
  query::RateFilter filter(book, options);
  Rated r;
  filter.feed(input, r.out);
  filter.finish(r.out);
  r.unrated = filter.unrated_rows();
  r.stop_code = filter.stop_code();
  return r;
}

// "-12.34" in cents; nothing for any other text.
std::optional<std::int64_t> cents_of(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 15 || text.size() != dot + 3) return std::nullopt;
  std::int64_t cents = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == dot) continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    cents = cents * 10 + (text[i] - '0');
  }
  return negative ? -cents : cents;
}

// The fields of a line as the filter splits it; nothing when it cannot be split.
std::optional<std::vector<std::string>> fields_of(std::string_view line, std::size_t* count = nullptr) {
  static common::CsvLine split(query::longest_rate_line + 1);
  const bool ok = split.split(line);
  if (count) *count = split.count();
  if (!ok) return std::nullopt;
  std::vector<std::string> fields;
  for (std::size_t k = 0; k < split.count(); ++k) fields.emplace_back(split[k]);
  return fields;
}

// A first row that names the columns: a name of a role, or of a column --columns chooses by name.
bool is_header(const std::vector<std::string>& fields, const CallOptions& options) {
  for (const std::string& f : fields) {
    for (const std::string_view role : query::role_names)
      if (common::is_column_name(f, role)) return true;
    if (options.columns)
      for (const query::ColumnChoice& c : *options.columns)
        if (!c.number && common::ascii::same_in_any_case(common::ascii::trim(f), c.column)) return true;
  }
  return false;
}

// The rows written: one for each row of the input, each with a field for each column and those
// added; a cost where the call was rated, and an error beside it only for a call never answered.
// The header's row when there is one; the rows as read.
std::vector<std::vector<std::string>> check_rows(const Rated& rated, const std::vector<Line>& lines,
                                                 std::size_t width, bool header, bool disposition) {
  const std::vector<std::string_view> rows = fuzz::rows_of(rated.out);
  const auto rows_in = static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.row(); }));
  check(rows.size() == rows_in, "not one row for each line");
  std::vector<std::vector<std::string>> read;
  std::uint64_t unrated = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<std::string>& fields = read.emplace_back();
    check(read_row(rows[i], fields), "a row that is no CSV");
    check(fields.size() == width + added,
          "a row without a field for each column of the input and those added");
    check(fuzz::printable(fields), "a control byte written");
    if (i == 0 && header) {
      std::string names;
      for (std::size_t k = width; k < fields.size(); ++k) names += (k > width ? "," : "") + fields[k];
      check(names == query::added_columns, "a header without the added columns behind the input's");
      continue;
    }
    const std::string& cost = fields[width + added_at::cost];
    const std::string& error = fields[width + added_at::error];
    if (cost.empty()) {
      ++unrated;
      check(!error.empty(), "a row neither rated nor with an error");
    } else {
      check(!fields[width + added_at::minutes].empty(), "a row rated without its minutes");
      // A call never answered is billed in no period.
      if (error.empty()) {
        check(!fields[width + added_at::period].empty(), "a row rated without its period");
      } else {
        check(disposition && error.starts_with("not answered"), "a row rated with an error");
        check(cents_of(cost) == 0 && fields[width + added_at::minutes] == "0",
              "a call not answered that costs");
      }
    }
  }
  check(unrated == rated.unrated, "rows without a cost other than the count of rows not rated");
  return read;
}

// Calls, minutes, cost in cents and rows not rated, under one value of the key.
struct Sum {
  std::uint64_t calls = 0, minutes = 0, unrated = 0;
  std::int64_t cents = 0;
  bool operator==(const Sum&) const = default;
};

// The rows of --by: KEY,calls,minutes,cost,unrated per value, then the total. False when a cost
// is no amount in cents (an absurd rate), which the sums below cannot compare.
bool read_totals(const std::string& out, std::string_view key, std::map<std::string, Sum>& sums, Sum& total) {
  const std::vector<std::string_view> rows = fuzz::rows_of(out);
  check(rows.size() >= 2 && rows[0] == std::string(key) + ",calls,minutes,cost,unrated",
        "totals without their header or their total row");
  std::vector<std::string> f;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    check(read_row(rows[i], f) && f.size() == 5,
          "a row of totals that is not KEY,calls,minutes,cost,unrated");
    check(fuzz::printable(f), "a control byte written");
    const std::optional<std::int64_t> cents = cents_of(f[3]);
    if (!cents) return false;
    const Sum s{std::stoull(f[1]), std::stoull(f[2]), std::stoull(f[4]), *cents};
    if (i + 1 == rows.size()) {
      check(f[0] == "total", "a last row of totals that is not the total");
      total = s;
    } else {
      check(sums.emplace(f[0], s).second, "a value of the key with two rows");
    }
  }
  return true;
}

void check_totals(const Rated& by, const std::vector<std::vector<std::string>>& rows, std::size_t width,
                  bool header, query::TotalKey key) {
  std::map<std::string, Sum> sums;
  Sum total;
  if (!read_totals(by.out, query::total_key_names[static_cast<std::size_t>(key)], sums, total)) return;
  // The sums of the rows, and by value for the keys a row shows among its added columns.
  const std::optional<std::size_t> shown_at = key == query::TotalKey::area_code  ? added_at::area_code
                                              : key == query::TotalKey::band     ? added_at::band
                                              : key == query::TotalKey::locality ? added_at::locality
                                              : key == query::TotalKey::period
                                                  ? std::optional(added_at::period)
                                                  : std::nullopt;
  std::map<std::string, Sum> expected;
  Sum expected_total;
  for (std::size_t i = header ? 1 : 0; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    const std::optional<std::int64_t> cents = r[width + added_at::cost].empty()
                                                  ? std::optional<std::int64_t>(0)
                                                  : cents_of(r[width + added_at::cost]);
    if (!cents) return;
    for (Sum* s : {&expected_total, shown_at ? &expected[r[width + *shown_at]] : nullptr}) {
      if (!s) continue;
      ++s->calls;
      if (r[width + added_at::cost].empty()) {
        ++s->unrated;
      } else {
        s->minutes += std::stoull(r[width + added_at::minutes]);
        s->cents += *cents;
      }
    }
  }
  check(total == expected_total, "a total row other than the sums of the rows");
  if (shown_at) check(sums == expected, "totals by value other than the sums of the rows");
  Sum summed;
  for (const auto& [value, s] : sums) {
    summed.calls += s.calls;
    summed.minutes += s.minutes;
    summed.unrated += s.unrated;
    summed.cents += s.cents;
  }
  check(summed == total, "totals by value that do not add up to the total row");
  check(by.unrated == total.unrated, "a count of rows not rated other than the totals'");
}

// Column k of a row of `width` goes to place `to[k]`.
std::vector<std::size_t> moves(std::size_t width, std::uint8_t how) {
  std::vector<std::size_t> to(width);
  std::iota(to.begin(), to.end(), std::size_t{0});
  if (width < 2) return to;
  std::rotate(to.begin(), to.begin() + static_cast<std::ptrdiff_t>(how % width), to.end());
  if (how & 0x80) std::reverse(to.begin(), to.end());
  if ((how & 0x40) && width > 2) std::swap(to[0], to[width / 2]);
  return to;
}

// The input with every row of `width` fields moved as `to` says, written again as CSV; the other
// lines as they stand, byte for byte.
std::string moved_input(std::string_view original, const std::vector<Line>& lines, std::size_t width,
                        const std::vector<std::size_t>& to) {
  std::string input;
  for (const Line& line : lines) {
    const std::optional<std::vector<std::string>> fields = line.row() ? fields_of(line.text) : std::nullopt;
    if (!fields || fields->size() != width) {
      input.append(original.substr(line.begin, line.next - line.begin));
      if (line.next > original.size()) input += '\n';
      continue;
    }
    std::vector<std::string> moved(width);
    for (std::size_t k = 0; k < width; ++k) moved[to[k]] = (*fields)[k];
    for (std::size_t k = 0; k < width; ++k) {
      if (k > 0) input += ',';
      // Every field quoted: a field moved to the front of the line is never read as a line's
      // byte-order mark.
      input += '"';
      for (const char c : moved[k]) input.append(c == '"' ? 2 : 1, c);
      input += '"';
    }
    input += '\n';
  }
  return input;
}

// True when two names of the header are the same but for case and blanks: which of them a role
// takes then depends on the order.
bool names_repeat(const std::vector<std::string>& header) {
  std::vector<std::string> names;
  for (const std::string& f : header) {
    std::string n(common::ascii::trim(f));
    for (char& c : n)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<query::RateBook> book = fuzz::sample_rate_book("fuzz-rate-calls");
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::uint8_t how = data[1];
  std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  CallOptions options;
  if (flags & 1) {
    const std::size_t nl = std::min(input.find('\n'), input.size());
    std::string ignored;
    options.columns = query::parse_column_choices(input.substr(0, nl), ignored);
    // A --columns the command line refuses never reaches the rows.
    if (!options.columns) return 0;
    input.remove_prefix(std::min(nl + 1, input.size()));
  }
  // The standard week, made once: each run would make it again.
  options.load_week = [](std::string&) {
    static const tariff::PeriodWeek week = tariff::PeriodWeek::standard();
    return std::optional(week);
  };
  options.asterisk = flags & 2;
  options.split = flags & 4;
  const std::size_t by = (flags >> 3) & 7;
  if (by > 0) options.by = static_cast<query::TotalKey>(by - 1);
  CallOptions rows_options = options;
  rows_options.by.reset();
  // The rows --by sums: call records as --by reads them, laid out by their header when no other
  // option says how (an empty --columns).
  if (!rows_options.needs_columns()) rows_options.columns.emplace();

  const std::vector<Line> lines = fuzz::lines_of(input);
  const auto first = std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.row(); });
  // The first row's fields, and how many there are even when it cannot be split.
  std::size_t first_count = 0;
  const std::optional<std::vector<std::string>> first_fields =
      first != lines.end() && first->next - first->begin - 1 <= query::longest_rate_line
          ? fields_of(first->text, &first_count)
          : std::nullopt;
  const bool header = !options.asterisk && first_fields && is_header(*first_fields, options);
  const std::size_t width =
      options.asterisk ? query::asterisk_columns.size() : std::max<std::size_t>(first_count, 1);

  const Rated rows = rate(book, input, rows_options);
  std::vector<std::vector<std::string>> read;
  if (rows.stop_code != 0) {
    check(rows.stop_code == query::exit_usage, "rows that stop with another code than a usage error");
    check(rows.out.empty(), "rows written by a run that stopped");
  } else {
    read = check_rows(rows, lines, width, header, options.asterisk);
  }

  std::optional<Rated> totals;
  if (options.by) {
    totals = rate(book, input, options);
    check(rows.stop_code == 0 || totals->stop_code != 0, "totals of rows that stop");
    if (totals->stop_code != 0)
      check(totals->out.empty() && totals->stop_code == query::exit_usage,
            "totals written by a run that stopped");
    else
      check_totals(*totals, read, width, header, *options.by);
  }

  // The columns moved about: the same rows and totals, column numbers of --columns moved along.
  const bool long_line =
      std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.text.size() > 2048; });
  if (options.asterisk || long_line || (header && names_repeat(*first_fields))) return 0;
  const std::vector<std::size_t> to = moves(width, how);
  CallOptions moved_options = options;
  if (moved_options.columns)
    for (query::ColumnChoice& c : *moved_options.columns)
      if (c.number && *c.number < width) c.number = to[*c.number];
  const std::string moved = moved_input(input, lines, width, to);
  if (options.by) {
    const Rated moved_totals = rate(book, moved, moved_options);
    check(moved_totals.stop_code == totals->stop_code, "columns moved about stop otherwise");
    check(moved_totals.out == totals->out, "columns moved about total otherwise");
    return 0;
  }
  CallOptions moved_rows_options = moved_options;
  if (!moved_rows_options.needs_columns()) moved_rows_options.columns.emplace();
  const Rated moved_rows = rate(book, moved, moved_rows_options);
  check(moved_rows.stop_code == rows.stop_code, "columns moved about stop otherwise");
  if (rows.stop_code != 0) return 0;
  const std::vector<std::string_view> a = fuzz::rows_of(rows.out), b = fuzz::rows_of(moved_rows.out);
  check(a.size() == b.size(), "columns moved about give another number of rows");
  std::vector<std::string> fa, fb;
  for (std::size_t i = 0; i < a.size(); ++i) {
    (void)read_row(a[i], fa);
    check(read_row(b[i], fb) && fb.size() == fa.size(), "a row of the columns moved about of another width");
    check(std::equal(fa.end() - added, fa.end(), fb.end() - added),
          "columns moved about rated otherwise: another number, length or start found");
  }
  return 0;
}
