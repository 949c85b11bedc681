// Fuzzes the rating filter: any bytes as the CSV of calls, rated against a copy of the sample
// data in pieces of a size the input picks, and cut at one of its line ends after which the rest
// begins as the whole does. The rows are those of number,minutes[,period], or, when the first row
// is a header of other names tvquery knows, call records: the input's columns and those added.
//
// Input: one byte for the piece size (1 to 256), one for the line end to cut at, then the CSV.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.h"
#include "fuzz/check.h"
#include "fuzz/rate_input.h"
#include "query/call_columns.h"
#include "query/call_rows.h"
#include "query/rate_filter.h"
#include "query/tvquery.h"

namespace {

using fuzz::check;
using fuzz::Line;
using fuzz::read_row;

struct Rated {
  std::string out;
  std::uint64_t unrated = 0;
  int stop_code = 0;
};

Rated rate(const std::shared_ptr<query::RateBook>& book, std::string_view input, std::size_t piece) {
  query::RateFilter filter(book, false);
  Rated r;
  for (std::size_t at = 0; at < input.size(); at += piece) filter.feed(input.substr(at, piece), r.out);
  filter.finish(r.out);
  r.unrated = filter.unrated_rows();
  r.stop_code = filter.stop_code();
  return r;
}

// The fields of a header that names the columns of call records: a name tvquery knows in any
// column, and not number,minutes[,period] or its first names alone. Nothing for any other line.
std::optional<std::size_t> call_header_width(const Line& line) {
  if (line.next - line.begin - 1 > query::longest_rate_line) return std::nullopt;
  common::CsvLine fields(line.text.size() + 1);
  if (!fields.split(line.text)) return std::nullopt;
  bool known = false;
  for (std::size_t k = 0; k < fields.count(); ++k)
    for (const std::string_view name : query::role_names)
      known = known || common::is_column_name(fields[k], name);
  if (!known) return std::nullopt;
  bool plain = fields.count() <= query::rate_column::period + 1;
  for (std::size_t k = 0; plain && k < fields.count(); ++k)
    plain = common::is_column_name(fields[k], query::rate_column_names[k]);
  if (plain) return std::nullopt;
  return fields.count();
}

const Line* first_row(const std::vector<Line>& lines, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].row()) return &lines[i];
  return nullptr;
}

// The rows of call records, the first their header: the input's columns, then those added; each
// rated row with a cost, the others with an error.
void check_call_rows(const std::string& out, std::size_t width, std::uint64_t& errors) {
  const std::size_t added =
      static_cast<std::size_t>(std::count(query::added_columns.begin(), query::added_columns.end(), ',')) + 1;
  std::vector<std::string> fields;
  bool header = true;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find('\n', start);
    const std::string_view row = std::string_view(out).substr(start, end - start);
    start = end + 1;
    check(read_row(row, fields), "a row that is no CSV");
    check(fields.size() == width + added,
          "a row without a field for each column of the input and those added");
    check(fuzz::printable(fields), "a control byte written");
    if (header) {
      header = false;
      std::string names;
      for (std::size_t k = width; k < fields.size(); ++k) names += (k > width ? "," : "") + fields[k];
      check(names == query::added_columns, "a header without the added columns behind the input's");
      continue;
    }
    const bool rated = fields.back().empty();
    if (!rated) ++errors;
    const std::string& cost = fields[fields.size() - 2];
    check(rated != cost.empty(), rated ? "a row rated without a cost" : "a row not rated with a cost");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<query::RateBook> book = fuzz::sample_rate_book("fuzz-rate-filter");
  if (size < 2) return 0;
  const std::size_t piece = data[0] + 1u;
  const std::size_t cut_choice = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Rated whole = rate(book, input, input.size() + 1);
  const Rated in_pieces = rate(book, input, piece);
  check(in_pieces.out == whole.out && in_pieces.stop_code == whole.stop_code,
        "input in pieces rated otherwise than in one");
  check(whole.out.empty() || whole.out.back() == '\n', "output that does not end in a line end");

  // Every row of the input gives one row out; a header row the columns.
  const std::vector<Line> lines = fuzz::lines_of(input);
  std::size_t rows_in = 0;
  for (const Line& line : lines) rows_in += line.row() ? 1 : 0;
  std::size_t rows = 0;
  for (const char c : whole.out) rows += c == '\n' ? 1 : 0;
  const Line* first = first_row(lines);
  const std::optional<std::size_t> call_width = first ? call_header_width(*first) : std::nullopt;
  std::uint64_t errors = 0;
  if (call_width) {
    // A header that cannot be used stops the run before any row.
    if (whole.stop_code != 0) {
      check(whole.stop_code == query::exit_usage, "a header that stops with another code than a usage error");
      check(whole.out.empty(), "rows written by a run that stopped");
      return 0;
    }
    check_call_rows(whole.out, *call_width, errors);
  } else {
    check(whole.stop_code == 0, "rows of number,minutes[,period] that stop");
    std::vector<std::string> fields;
    for (std::size_t start = 0; start < whole.out.size();) {
      const std::size_t end = whole.out.find('\n', start);
      const std::string_view row = std::string_view(whole.out).substr(start, end - start);
      start = end + 1;
      if (row == std::string_view(query::rate_header()).substr(0, query::rate_header().size() - 1)) continue;
      check(read_row(row, fields), "a row that is no CSV");
      check(fields.size() == query::rate_column::count, "a row without a field for each column");
      const bool rated = fields[query::rate_column::error].empty();
      if (!rated) ++errors;
      bool cost = false;
      for (std::size_t k = query::rate_column::first_cost; k < query::rate_column::error; ++k) {
        check(rated || fields[k].empty(), "a row not rated with a cost");
        cost = cost || !fields[k].empty();
      }
      check(!rated || cost, "a row rated without a cost");
      check(fuzz::printable(fields), "a control byte written");
    }
  }
  check(rows == rows_in, "not one row for each line");
  check(errors == whole.unrated, "rows with an error other than the count of rows not rated");

  // Cut at a line end and rated in two runs, the second beginning as the whole began: joined,
  // the same bytes. Rows of number,minutes[,period] may be cut anywhere but before a header of
  // call records; rows of call records are cut behind their header, which the second run is given.
  std::vector<std::size_t> cuts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].next > input.size()) continue;
    const Line* after = first_row(lines, i + 1);
    if (call_width ? lines[i].next > first->begin : !after || !call_header_width(*after))
      cuts.push_back(lines[i].next);
  }
  if (!cuts.empty()) {
    const std::size_t cut = cuts[cut_choice % cuts.size()];
    const std::string_view header = call_width ? input.substr(first->begin, first->next - first->begin) : "";
    const Rated part1 = rate(book, input.substr(0, cut), piece);
    const Rated part2 = rate(book, std::string(header) + std::string(input.substr(cut)), piece);
    std::string_view rest = part2.out;
    if (call_width) {
      const std::size_t header_row = whole.out.find('\n') + 1;
      check(rest.substr(0, header_row) == std::string_view(whole.out).substr(0, header_row),
            "the second part's header row differs from the whole's");
      rest.remove_prefix(header_row);
    }
    check(part1.out + std::string(rest) == whole.out, "the parts joined differ from the whole");
  }
  return 0;
}
