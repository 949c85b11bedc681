// The columns of the rows tvquery --rate writes, and a row written column by column: whatever
// writes a row, a header or a check of one (the tests, the fuzzer, the benchmark) takes the count
// and the places of the columns from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "common/csv.h"
#include "tariff/periods.h"

namespace query {

// The call as read, what its number was found as, its cost in each period, and why it was not rated.
namespace rate_column {
enum : std::size_t {
  number,
  minutes,
  period,
  area_code,
  prefix,
  band,
  locality,
  first_cost,  // one column per period, in the order of tariff::period_names
  error = first_cost + tariff::period_count,
  count
};
}  // namespace rate_column

constexpr std::array<std::string_view, rate_column::count> rate_column_names = [] {
  std::array<std::string_view, rate_column::count> names = {"number", "minutes", "period",  "area_code",
                                                            "prefix", "band",    "locality"};
  for (std::size_t p = 0; p < tariff::period_names.size(); ++p)
    names[rate_column::first_cost + p] = tariff::period_names[p];
  names[rate_column::error] = "error";
  return names;
}();

// The header row written for each header row read, its LF included.
const std::string& rate_header();

// A field as it goes into a row: each control byte and each byte that is no UTF-8 written as \xNN
// (the output may be a terminal), then quoted as CSV needs.
void append_shown_field(std::string& out, std::string_view field);

// "1 row", "3 rows": a count of rows as the messages and the total rows say it.
std::string rows_text(std::uint64_t count);

// True when `text` is printable ASCII without a quote: written as it stands, nothing in it needs
// escaping or quoting but a comma. Every row asks, so it looks at eight bytes at a time.
bool plain_text(std::string_view text);

// True when the fields `line` was split into go out exactly as the line stands: it is plain_text
// and no field has a blank at either end (which would be quoted to keep it).
// Every row asks, so it is inline.
inline bool echoes_as_read(std::string_view line, const common::CsvLine& fields) {
  if (!plain_text(line)) return false;
  for (std::size_t k = 0; k < fields.count(); ++k) {
    const std::string_view f = fields[k];
    if (!f.empty() && (common::ascii::is_in(f.front(), common::ascii::blanks) ||
                       common::ascii::is_in(f.back(), common::ascii::blanks)))
      return false;
  }
  return true;
}

// One row, written into `out` from the left: each column goes where its place says, the columns
// left out stay empty, and end() completes the row with its LF.
class RateRow {
 public:
  explicit RateRow(std::string& out) : out_(out) {}

  // `out`, with the row standing at the start of `column` (at or right of where it stands).
  std::string& at(std::size_t column) {
    if (separators_ < column) {
      out_.append(column - separators_, ',');
      separators_ = column;
    }
    return out_;
  }
  // The caller wrote `n` columns from `column` on, with the commas between them.
  void wrote(std::size_t column, std::size_t n) { separators_ = column + n - 1; }
  void end() {
    at(rate_column::count - 1);
    out_ += '\n';
  }

 private:
  std::string& out_;
  std::size_t separators_ = 0;
};

}  // namespace query
