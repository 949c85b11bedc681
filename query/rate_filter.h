// Rating a list of calls, in flat memory whatever the length: CSV rows number,minutes[,period] in,
// the same rows out with the area code, prefix, band, locality and costs of each call (the columns
// of query/rate_columns.h); or rows of call records (query/call_rows.h), every input column kept
// and query::added_columns behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "query/call_rows.h"
#include "query/rate_columns.h"
#include "tariff/config.h"

namespace query {

// A line longer than this is an error row of its own, its bytes not kept: no row needs as many.
constexpr std::size_t longest_rate_line = 4096;

// The databases' table and the amounts priced so far, for any number of filters in turn.
struct RateBook;
std::shared_ptr<RateBook> make_rate_book(const tariff::Configuration& config);

// Every input line that is not blank is one row (a quoted field cannot hold a line end), and rows
// go out in the order read, each ended by LF. The first row decides how all are read: without
// options, a header of other names than number,minutes[,period] (or its first names alone) makes
// them call records laid out by its names, and one that cannot be used (no number, no length, no
// period) stops the rating before any row; any other first row leaves them number,minutes[,period],
// a later row whose first field is number written as the header row. Past the first row, what is
// written for a row depends on that row alone. So input cut at line ends and rated in parts that
// each begin as the whole does (without a header of call records, or with the same header; and
// with the same options) gives, joined, the output of the whole, less the header row a later part
// repeats and the total row.
class RateFilter {
 public:
  RateFilter(const tariff::Configuration& config, bool total);
  RateFilter(std::shared_ptr<RateBook> book, bool total);
  // Rows of call records as the options say; without them, a first row that is a header of other
  // names than number,minutes[,period] says the columns too.
  RateFilter(std::shared_ptr<RateBook> book, const CallOptions& options);
  ~RateFilter();
  RateFilter(const RateFilter&) = delete;
  RateFilter& operator=(const RateFilter&) = delete;

  // Takes the next bytes of the input, in pieces of any size; appends the rows of each line they
  // complete to `out`.
  void feed(std::string_view bytes, std::string& out);
  // The end of the input: the last line, when it has no line end, and the total row if asked.
  void finish(std::string& out);

  std::uint64_t unrated_rows() const;
  // What stops the rating, when something does (columns that cannot be used, a week of rate
  // periods that cannot be had): its exit code, 0 when nothing does, and its message.
  int stop_code() const;
  const std::string& stop_message() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// tvquery --rate: reads FILE ("-": standard input) through the filter and writes to `out`.
// Exit codes: 0 every row rated, 1 some row could not be (their count on `err`), 2 a FILE that
// cannot be opened or columns that cannot be used, 3 a read or write that failed.
int run_rate(const tariff::Configuration& config, const std::string& file, const CallOptions& options,
             std::ostream& out, std::ostream& err);

}  // namespace query
