// Rating a list of calls: CSV rows number,minutes[,period] in, the same rows out with the area
// code, prefix, band, locality and costs of each call (the columns of query/rate_columns.h), in flat
// memory whatever the length.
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

// Every input line is one row (a quoted field cannot hold a line end), and what is written for a
// row depends on that row alone, so the output of input cut at any line end and rated in parts,
// joined, is the output of the whole (without the total row). Rows go out in the order read,
// each ended by LF.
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
