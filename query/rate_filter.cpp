// Rating a list of calls: the input cut into lines, each rated on its own.
#include "query/rate_filter.h"

#include <array>
#include <cstring>
#include <vector>

#include "common/ascii.h"
#include "common/csv.h"
#include "query/rate_book.h"
#include "query/rate_rows.h"

namespace query {

std::shared_ptr<RateBook> make_rate_book(const tariff::Configuration& config) {
  return std::make_shared<RateBook>(config);
}

struct RateFilter::State {
  State(std::shared_ptr<RateBook> rate_book, const CallOptions& call_options)
      : book(std::move(rate_book)), rows(book), total(call_options.total), options(call_options) {
    if (options.needs_columns()) calls = std::make_unique<CallRows>(*book, options, longest_rate_line);
  }

  void line(std::string_view text, std::string& out);
  void too_long(std::string& out);
  bool rows_by_name(std::string_view first);

  std::shared_ptr<RateBook> book;
  RowRater rows;
  bool total;
  CallOptions options;
  // Rows by column name, when the options or the first row's header ask for them.
  std::unique_ptr<CallRows> calls;
  bool decided = false;   // the first row has been seen
  std::string carry;      // a line not yet ended
  bool skipping = false;  // in a line too long, up to its end
};

RateFilter::RateFilter(const tariff::Configuration& config, bool total)
    : RateFilter(make_rate_book(config), total) {}

void RateFilter::State::line(std::string_view text, std::string& out) {
  // A byte-order mark, which some editors write, is skipped at the start of any line (not only
  // the first): a line is rated the same wherever the input was cut.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (common::ascii::trim(text).empty()) return;  // a blank line is no row, and decides nothing
  if (!decided) {
    decided = true;
    if (!calls && rows_by_name(text)) calls = std::make_unique<CallRows>(*book, options, longest_rate_line);
  }
  if (calls)
    calls->line(text, out);
  else
    rows.line(text, out);
}

// A header of other names than number,minutes[,period] (or the first of them alone) names the
// columns of call records.
bool RateFilter::State::rows_by_name(std::string_view first) {
  constexpr std::array<std::string_view, 3> call_names = {rate_column_names[rate_column::number],
                                                          rate_column_names[rate_column::minutes],
                                                          rate_column_names[rate_column::period]};
  // Every field is kept: the names tvquery knows may stand in any column.
  common::CsvLine fields(longest_rate_line + 1);
  if (!fields.split(first)) return false;
  std::vector<std::string_view> names;
  for (std::size_t k = 0; k < fields.count(); ++k) names.push_back(fields[k]);
  if (!looks_like_header(names, {})) return false;
  if (fields.count() > call_names.size()) return true;
  for (std::size_t k = 0; k < fields.count(); ++k)
    if (!common::is_column_name(fields[k], call_names[k])) return true;
  return false;
}

void RateFilter::State::too_long(std::string& out) {
  const std::string message = "the line is longer than " + std::to_string(longest_rate_line) + " bytes";
  decided = true;
  if (calls)
    calls->too_long(message, out);
  else
    rows.too_long(out, message);
}

RateFilter::RateFilter(std::shared_ptr<RateBook> book, bool total)
    : RateFilter(std::move(book), [total] {
        CallOptions options;
        options.total = total;
        return options;
      }()) {}

RateFilter::RateFilter(std::shared_ptr<RateBook> book, const CallOptions& options)
    : state_(std::make_unique<State>(std::move(book), options)) {}

RateFilter::~RateFilter() = default;

void RateFilter::feed(std::string_view bytes, std::string& out) {
  State& s = *state_;
  while (!bytes.empty()) {
    const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t length =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
    const std::string_view piece = bytes.substr(0, length);
    bytes.remove_prefix(nl ? length + 1 : length);
    if (s.skipping) {
      s.skipping = !nl;
      continue;
    }
    if (s.carry.size() + piece.size() > longest_rate_line) {
      s.too_long(out);
      s.carry.clear();
      s.skipping = !nl;
      continue;
    }
    if (!nl) {
      s.carry += piece;
      continue;
    }
    if (s.carry.empty()) {
      s.line(piece, out);
    } else {
      s.carry += piece;
      s.line(s.carry, out);
      s.carry.clear();
    }
  }
}

void RateFilter::finish(std::string& out) {
  State& s = *state_;
  if (!s.carry.empty()) s.line(s.carry, out);
  s.carry.clear();
  s.skipping = false;
  if (s.calls)
    s.calls->finish(out);
  else if (s.total)
    s.rows.total(out);
}

std::uint64_t RateFilter::unrated_rows() const {
  return state_->calls ? state_->calls->unrated() : state_->rows.unrated();
}

int RateFilter::stop_code() const {
  return state_->calls ? state_->calls->stop_code() : 0;
}

const std::string& RateFilter::stop_message() const {
  static const std::string none;
  return state_->calls ? state_->calls->stop_message() : none;
}

}  // namespace query
