// Rows of call records: the layout from the first row, each row read and written behind its own
// columns, or summed by key.
#include "query/call_rows.h"

#include <algorithm>
#include <charconv>

#include "common/ascii.h"
#include "query/rate_book.h"
#include "query/rate_columns.h"
#include "query/tvquery.h"

namespace query {

namespace {

namespace ascii = common::ascii;

// The fields of the row at hand, each as a field goes into a row, apart by commas.
void append_fields(std::string& out, const common::CsvLine& fields) {
  for (std::size_t k = 0; k < fields.count(); ++k) {
    if (k > 0) out += ',';
    append_shown_field(out, fields[k]);
  }
}

// The fields of a first row, for the names of a header.
std::vector<std::string_view> all_fields(const common::CsvLine& fields) {
  std::vector<std::string_view> all;
  for (std::size_t k = 0; k < fields.count(); ++k) all.push_back(fields[k]);
  return all;
}

}  // namespace

CallRows::CallRows(RateBook& book, const CallOptions& options, std::size_t longest_line)
    : book_(book), options_(options), fields_(longest_line + 1) {
  if (options_.by) totals_.emplace(*options_.by);
  if (options_.by && options_.total) usage_error_ = "--by writes a total row of its own: leave out --total";
  if (options_.asterisk) {
    layout_ = asterisk_layout(options_.columns.value_or(std::vector<ColumnChoice>()), usage_error_);
    if (layout_) check_layout();
  }
}

// What the options need of the columns, and the week of rate periods when a start time picks them.
void CallRows::check_layout() {
  if (!(*layout_)[Role::start]) {
    if (options_.split) usage_error_ = "--split needs a start column";
    if (options_.by == TotalKey::date || options_.by == TotalKey::month)
      usage_error_ = "--by date and --by month need a start column";
  } else if (usage_error_.empty()) {
    week_ = options_.load_week ? options_.load_week(week_error_) : tariff::PeriodWeek::standard();
  }
}

int CallRows::stop_code() const {
  return !usage_error_.empty() ? exit_usage : !week_error_.empty() ? exit_no_configuration : 0;
}

std::string_view CallRows::field(std::optional<std::size_t> column) const {
  return column && *column < fields_.count() ? fields_[*column] : std::string_view();
}

// The start of the call: its column, or the column read in its place when that is empty.
std::string_view CallRows::start_field() const {
  const std::string_view text = field((*layout_)[Role::start]);
  return ascii::trim(text).empty() && layout_->start_fallback ? field(layout_->start_fallback) : text;
}

// The value of the key of --by that a row counts under: empty where the row did not get so far.
std::string CallRows::key_of(const Result& r) const {
  switch (*options_.by) {
    case TotalKey::area_code:
      return r.area_code ? std::to_string(*r.area_code) : std::string();
    case TotalKey::band:
      return r.record ? r.record->band_shown : std::string();
    case TotalKey::locality:
      return r.record ? r.record->locality : std::string();
    case TotalKey::period:
      return std::string(r.period);
    case TotalKey::date:
      return r.start ? date_text(r.start->day) : std::string();
    case TotalKey::month:
      return r.start ? month_text(r.start->day) : std::string();
    case TotalKey::number:
      return std::string(ascii::trim(field((*layout_)[Role::number])));
  }
  return std::string();
}

// The first row: a header naming the columns, or the first of rows laid out by --columns.
bool CallRows::take_layout(std::string& out) {
  const std::vector<ColumnChoice> none;
  const std::vector<ColumnChoice>& choices = options_.columns ? *options_.columns : none;
  const std::vector<std::string_view> first = all_fields(fields_);
  const bool header = !fields_.problem() && looks_like_header(first, choices);
  if (header)
    layout_ = layout_from_header(first, choices, usage_error_);
  else if (!options_.columns)
    usage_error_ = "the first row is no header naming the columns (" + listed(role_names) +
                   "), and no --columns says which is which";
  else
    layout_ = layout_from_numbers(choices, usage_error_);
  if (!layout_) return false;
  if (!header) layout_->width = std::max<std::size_t>(fields_.count(), 1);
  check_layout();
  if (stopped()) return false;
  if (header && !totals_) {
    append_fields(out, fields_);
    out.append(",").append(added_columns) += '\n';
  }
  return !header;
}

void CallRows::line(std::string_view text, std::string& out) {
  if (stopped()) return;
  (void)fields_.split(text);  // a problem is looked at below
  if (!layout_ && !take_layout(out)) return;
  if (fields_.problem() || fields_.count() != layout_->width) {
    error_line(text,
               fields_.problem()
                   ? std::string_view(fields_.problem())
                   : std::string_view(scratch_ = "expected " + std::to_string(layout_->width) +
                                                 " fields, not " + std::to_string(fields_.count())),
               out);
    return;
  }
  Result r;
  rate(r);
  if (totals_) {
    // A row not rated still has its date when its start can be read.
    if (!r.start && (*layout_)[Role::start]) {
      std::string ignored;
      r.start = parse_start(start_field(), zone_, ignored);
    }
    const std::string value = key_of(r);
    if (r.rated)
      totals_->add_rated(value, r.minutes, *r.cost);
    else
      totals_->add_unrated(value);
  } else {
    write(text, r, out);
  }
  if (r.rated) {
    minutes_sum_ += r.minutes;
    cost_sum_.add(*r.cost);
  } else {
    ++unrated_;
  }
}

void CallRows::write(std::string_view text, const Result& r, std::string& out) {
  if (echoes_as_read(text, fields_))
    out += text;
  else
    append_fields(out, fields_);
  out += ',';
  out += r.found;
  out += ',';
  out += r.period;
  out += ',';
  if (r.minutes >= 0) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, r.minutes).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
  }
  out += ',';
  if (r.cost) r.cost->append_to(out);
  out += ',';
  if (!r.error.empty()) append_shown_field(out, r.error);
  out += '\n';
}

// A row that cannot be cut into the layout's fields: the line as it stands in the first column,
// the others empty, so that nothing is lost and every column stays in its place.
void CallRows::error_line(std::string_view text, std::string_view message, std::string& out) {
  ++unrated_;
  if (totals_) {
    totals_->add_unrated("");
    return;
  }
  append_shown_field(out, text);
  const std::size_t width = layout_ ? layout_->width : 1;
  out.append(width - 1, ',');
  out += ",,,,,,,,";
  append_shown_field(out, message);
  out += '\n';
}

void CallRows::too_long(std::string_view message, std::string& out) {
  if (stopped()) return;
  error_line("", message, out);
}

void CallRows::finish(std::string& out) {
  if (stopped()) return;
  if (totals_) {
    totals_->write(out);
    return;
  }
  if (!options_.total) return;
  out += "total";
  out.append(layout_ ? layout_->width - 1 : 0, ',');
  out += ",,,,,," + std::to_string(minutes_sum_) + "," + cost_sum_.text() + ",";
  if (unrated_ > 0) append_shown_field(out, rows_text(unrated_) + " not rated");
  out += '\n';
}

}  // namespace query
