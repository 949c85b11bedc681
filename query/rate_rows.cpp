// The rules of a --rate row.
#include "query/rate_rows.h"

#include "common/ascii.h"
#include "query/phone_number.h"
#include "tariff/area_codes.h"
#include "tariff/pricing.h"
#include "tariff/texts.h"

namespace query {

namespace {

namespace ascii = common::ascii;

// The columns of the call as read: number, minutes and an optional period.
constexpr std::size_t call_columns = rate_column::period + 1;

}  // namespace

RowRater::RowRater(std::shared_ptr<RateBook> book) : book_(std::move(book)), fields_(call_columns) {}

void RowRater::echo(RateRow& row, std::string_view line) {
  const std::size_t n = fields_.count();
  // Most lines: three plain fields, or two.
  if (n >= 2 && n <= call_columns && echoes_as_read(line, fields_)) {
    // The line brings its own commas, so the row must be told how many columns it filled. With n =
    // 2 one separator is counted, and a later at(area_code) adds the two commas still due.
    row.at(rate_column::number) += line;
    row.wrote(rate_column::number, n);
    return;
  }
  // Fields past the third are dropped here, so an overlong row cannot push its error message out
  // of the error column.
  for (std::size_t k = 0; k < call_columns && k < n; ++k) append_shown_field(row.at(k), fields_[k]);
}

// The columns from area_code to locality, written together with their commas.
void RowRater::found(RateRow& row, std::string_view columns) {
  row.at(rate_column::area_code) += columns;
  // `columns` must hold exactly four columns with three commas. The count then stands at 6, and
  // the first cost, column 7, gets one comma.
  row.wrote(rate_column::area_code, rate_column::locality - rate_column::area_code + 1);
}

// Ends the row as well as counting it, so a caller must write nothing more to that row afterwards.
void RowRater::error(RateRow& row, std::string_view message) {
  append_shown_field(row.at(rate_column::error), message);
  row.end();
  ++unrated_;
}

void RowRater::too_long(std::string& out, std::string_view message) {
  RateRow row(out);
  error(row, message);
}

// The record of the row's number; nothing, with the error row written, when there is none to rate.
const Found* RowRater::find(RateRow& row) {
  const std::optional<PhoneNumber> number = parse_phone_number(fields_[rate_column::number], number_error_);
  if (!number) {
    error(row, "number: " + number_error_);
    return nullptr;
  }
  std::string known, message;
  const Found* f = book_->find(*number, known, message);
  if (!f) {
    found(row, known);
    error(row, message);
  }
  return f;
}

void RowRater::line(std::string_view text, std::string& out) {
  RateRow row(out);
  if (!fields_.split(text)) {
    // After a failed split the fields are not used; the whole text goes into the number column as
    // one field.
    append_shown_field(row.at(rate_column::number), text);  // the line as it stands
    error(row, fields_.problem());
    return;
  }
  // Tested before echo() writes anything, so the header replaces the row entirely. It leaves the
  // unrated count and the sums as they were.
  if (common::is_column_name(fields_[0], rate_column_names[rate_column::number])) {
    out += rate_header();
    return;
  }
  echo(row, text);
  if (fields_.count() < 2 || fields_.count() > call_columns) {
    error(row, "expected number,minutes[,period]");
    return;
  }
  // The number is looked up before minutes and period are checked, so an error in those can still
  // show the columns found for the number. When several things are wrong, the number's error is
  // the one reported.
  const Found* f = find(row);
  if (!f) return;
  const auto found_error = [&](std::string_view message) {
    found(row, f->columns);
    error(row, message);
  };
  const std::optional<int> minutes = tariff::parse_minutes(ascii::trim(fields_[rate_column::minutes]));
  if (!minutes) {
    found_error("minutes: expected " + tariff::minutes_rule_text());
    return;
  }
  std::optional<std::size_t> asked;  // nothing: every period
  if (fields_.count() == call_columns && !ascii::trim(fields_[rate_column::period]).empty()) {
    asked = tariff::period_index(ascii::trim(fields_[rate_column::period]));
    if (!asked) {
      found_error("period: expected " + tariff::period_names_text("or") + ", or nothing for all three");
      return;
    }
  }
  // Must come before costs_of, which dereferences the band.
  if (!f->band) {
    found_error(no_rates_message(*f));
    return;
  }

  const RateBook::Costs& c = book_->costs_of(*f->band, *minutes);
  found(row, f->columns);
  for (std::size_t p = 0; p < c.amount.size(); ++p) {
    if (asked && *asked != p) continue;
    // at() fills the skipped periods with empty columns: if only period 1 is asked, two commas
    // precede its amount. Only amounts written are summed.
    c.amount[p].append_to(row.at(rate_column::first_cost + p));
    sums_[p].add(c.amount[p]);
  }
  row.end();
  // Reached only by rated rows, so the total's minutes leave out every row that ended in an error.
  minutes_sum_ += *minutes;
}

void RowRater::total(std::string& out) const {
  RateRow row(out);
  row.at(rate_column::number) += "total";
  row.at(rate_column::minutes) += std::to_string(minutes_sum_);
  for (std::size_t p = 0; p < sums_.size(); ++p) row.at(rate_column::first_cost + p) += sums_[p].text();
  if (unrated_ > 0) append_shown_field(row.at(rate_column::error), rows_text(unrated_) + " not rated");
  row.end();
}

}  // namespace query
