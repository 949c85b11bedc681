// Rows of call records: any columns, found by name or number, kept as they stand, with what
// rating adds behind them; the period from the call's start time, the length in seconds or
// minutes, the records of a PBX, and totals by key.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.h"
#include "query/amounts.h"
#include "query/call_columns.h"
#include "query/start_time.h"
#include "query/totals_by.h"
#include "tariff/period_week.h"

namespace query {

struct RateBook;
struct Found;

// The columns rating adds behind the columns of the input.
constexpr std::string_view added_columns = "area_code,prefix,band,locality,period,minutes,cost,error";

// How --rate reads its rows beyond number,minutes[,period].
struct CallOptions {
  std::optional<std::vector<ColumnChoice>> columns;  // --columns
  bool asterisk = false;                             // --cdr asterisk
  bool split = false;                                // --split: each minute in its own period
  std::optional<TotalKey> by;                        // --by KEY
  bool total = false;                                // --total
  // The week of rate periods, asked for only when rows have a start time (rows of minutes and a
  // period need none, so a PERIODS.CFG that cannot be used does not stop them); nothing, with the
  // message in `error`, when it cannot be had. Unset: the standard week.
  std::function<std::optional<tariff::PeriodWeek>(std::string& error)> load_week;

  // True when the rows cannot be the three columns of number,minutes[,period].
  bool needs_columns() const { return columns || asterisk || split || by; }
};

class CallRows {
 public:
  // `longest_line`: the most bytes a line may have, so the most fields a row may have, less one.
  CallRows(RateBook& book, const CallOptions& options, std::size_t longest_line);

  // One line, neither blank nor too long, without its line end and a byte-order mark before it;
  // the first decides the layout (a header, or --columns).
  void line(std::string_view text, std::string& out);
  // A line too long to be kept: an error row of its own.
  void too_long(std::string_view message, std::string& out);
  void finish(std::string& out);

  std::uint64_t unrated() const { return unrated_; }
  // Why nothing more is read, when something stops the rows: a usage error in the options or the
  // header (code exit_usage), or a week of rate periods that cannot be had (exit_no_configuration).
  bool stopped() const { return !usage_error_.empty() || !week_error_.empty(); }
  int stop_code() const;
  const std::string& stop_message() const { return usage_error_.empty() ? week_error_ : usage_error_; }

 private:
  // What a row comes to: the columns of what was found, then the period, the minutes billed, the
  // cost and the error; and the values the totals are kept by.
  struct Result {
    std::string_view found = ",,,";
    std::string_view period;  // a period's name, or the names --split made
    int minutes = -1;         // not known
    const Amount* cost = nullptr;
    std::string error;
    bool rated = false;
    const Found* record = nullptr;
    std::optional<int> area_code;
    std::optional<WallMinute> start;
  };

  bool take_layout(std::string& out);
  void check_layout();
  void rate(Result& r);
  const Found* find(Result& r);
  bool unanswered(Result& r);
  std::optional<int> billed_length(Result& r);
  std::optional<int> period_of(Result& r);
  void price(Result& r, const Found& f, int minutes, const WallMinute* start, int period);
  void write(std::string_view text, const Result& r, std::string& out);
  void error_line(std::string_view text, std::string_view message, std::string& out);
  std::string_view field(std::optional<std::size_t> column) const;
  std::string_view start_field() const;
  std::string key_of(const Result& r) const;

  RateBook& book_;
  CallOptions options_;
  std::optional<ColumnLayout> layout_;
  std::string usage_error_;
  std::string week_error_;
  std::optional<tariff::PeriodWeek> week_;  // when a start time picks the period
  common::CsvLine fields_;
  LocalZone zone_;
  std::optional<TotalsBy> totals_;
  std::string scratch_;  // messages of the row at hand
  // The cost of the row at hand when it is not one of the rate book's.
  const Amount nothing_ = make_amount(0);
  Amount split_cost_;
  std::string split_periods_;

  std::uint64_t unrated_ = 0;
  std::int64_t minutes_sum_ = 0;
  AmountSum cost_sum_;
};

}  // namespace query
