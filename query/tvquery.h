// tvquery: what a call to a prefix costs, looked up as tarivon looks it up, for scripts.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "query/call_rows.h"

namespace query {

constexpr int exit_found = 0;
constexpr int exit_not_found = 1;
constexpr int exit_usage = 2;
// No TARIVON.CFG or one that cannot be read, a PERIODS.CFG that cannot be used, a read of --rate's
// input that failed, or output that could not be written.
constexpr int exit_no_configuration = 3;

enum class QueryMode { lookup, find, rate, periods };

struct QueryArgs {
  QueryMode mode = QueryMode::lookup;
  std::string prefix;
  std::optional<int> area_code;  // when a telephone number named one
  std::optional<int> minutes;
  std::string find_text;  // --find: UTF-8
  std::string rate_file;  // --rate: the CSV file, "-" for standard input
  // --rate: --total, --columns LIST, --cdr asterisk, --split, --by KEY, read; the week of rate
  // periods is the caller's to give.
  CallOptions rate;
  bool json = false;
  bool help = false;
  bool version = false;
};

// The command line behind the program name; nothing, with the message in `error`, when it is
// not usable.
std::optional<QueryArgs> parse_query_args(std::span<const std::string_view> args, std::string& error);

// Flushes `out` and gives `code`; when that or an earlier write failed, says so on `err` and gives
// exit_no_configuration instead.
int flush_or_report(std::ostream& out, std::ostream& err, int code);

// The whole program; `args` are the arguments behind the program name.
int run_tvquery(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace query
