// tvquery: the command line, the configuration as tarivon reads it, and the exit codes.
#include "query/tvquery.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/shown_text.h"
#include "common/utf8.h"
#include "query/call_columns.h"
#include "query/find.h"
#include "query/lookup.h"
#include "query/phone_number.h"
#include "query/rate_filter.h"
#include "query/report.h"
#include "query/totals_by.h"
#include "tariff/area_codes.h"
#include "tariff/config.h"
#include "tariff/periods.h"
#include "tariff/prefix.h"

namespace query {

namespace {

constexpr std::string_view usage_text =
    "Usage: tvquery [--json] NUMBER [MINUTES]\n"
    "       tvquery [--json] --find TEXT\n"
    "       tvquery --rate [--total] [--columns LIST] [--cdr asterisk] [--split] [--by KEY] [FILE|-]\n"
    "       tvquery --periods\n";

constexpr std::string_view help_text =
    "Looks NUMBER up in the prefix databases of 708, 312 and 815 named in TARIVON.CFG and shows,\n"
    "for every area code that holds its prefix, its band, its locality and the cost of a 1-, 15-,\n"
    "30-, 45- and 60-minute call, and of a MINUTES-minute call when given, in the rate periods\n"
    "$$$, $$ and $.\n"
    "\n"
    "  NUMBER     a prefix (three digits, 200 or more: every area code is searched) or a\n"
    "             telephone number, whose area code picks the one database searched:\n"
    "             312-344, 312-344-1234, (312) 344-1234, 312.344.1234, 3123441234,\n"
    "             1-312-344-1234, +1 312 344 1234\n"
    "  MINUTES    a whole number from 1 to 6039\n"
    "  --json     JSON instead of a table\n"
    "  --find TEXT  every record whose locality holds TEXT, in any case\n"
    "  --rate [FILE|-]  prices each CSV row number,minutes[,period] of FILE or standard\n"
    "             input and writes it back as CSV with its area code, prefix, band,\n"
    "             locality and costs (see man tvquery)\n"
    "  --total    with --rate: a last row with the sums\n"
    "  --columns ROLE=COLUMN,...  with --rate: which column is the number, minutes or\n"
    "             seconds, period or start, COLUMN a header's name or a number from 1\n"
    "             (number=dst,seconds=billsec,start=answer); the output keeps every column\n"
    "             and adds area_code,prefix,band,locality,period,minutes,cost,error\n"
    "  --cdr asterisk  with --rate: the input is Asterisk's Master.csv\n"
    "  --split    with --rate: each minute in the period in force when it begins\n"
    "  --by KEY   with --rate: KEY,calls,minutes,cost,unrated per value of KEY instead of\n"
    "             the rows (area_code, band, locality, period, date, month or number)\n"
    "  --periods  the week of rate periods in force, from PERIODS.CFG or the default\n"
    "  --help     this help\n"
    "  --version  the version\n"
    "\n"
    "Exit codes: 0 found, 1 not found (or a row that could not be rated), 2 a usage error,\n"
    "3 no TARIVON.CFG, a PERIODS.CFG that cannot be used, or the output could not be written.\n"
    "\n"
    "TARIVON.CFG, and PERIODS.CFG, are each the first found of these, in this order (the\n"
    "name in any case):\n";

constexpr std::string_view databases_text =
    "A database the configuration names is looked for as given, then in each directory of PATH,\n"
    "then beside TARIVON.CFG.\n";

bool is_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();)
    if (!common::next_code_point(s, pos)) return false;
  return true;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-5" is a number that is out of range, not an option.
bool is_option(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// An option with a value, "--name VALUE" or "--name=VALUE": nothing when `arg` is another option,
// false (with the message in `error`) when it is this one given twice or without its value.
std::optional<bool> value_option(std::string_view arg, std::span<const std::string_view> args, std::size_t& k,
                                 std::string_view name, std::optional<std::string>& value,
                                 std::string& error) {
  const bool joined = arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=';
  if (arg != name && !joined) return std::nullopt;
  if (value) {
    error = std::string(name) + " is given twice";
    return false;
  }
  if (joined) {
    value = std::string(arg.substr(name.size() + 1));
  } else if (k + 1 == args.size()) {
    error = std::string(name) + " needs a value";
    return false;
  } else {
    value = std::string(args[++k]);
  }
  return true;
}

}  // namespace

std::optional<QueryArgs> parse_query_args(std::span<const std::string_view> args, std::string& error) {
  QueryArgs q;
  std::vector<std::string_view> operands;
  bool options_done = false;
  bool find = false, rate = false, periods = false;
  std::optional<std::string> cdr;
  std::string rate_only;  // the first option given that goes only with --rate
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (!options_done && is_option(arg)) {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "--json") {
        q.json = true;
      } else if (arg == "--find" || arg.starts_with("--find=")) {
        if (find) {
          error = "--find is given twice";
          return std::nullopt;
        }
        find = true;
        if (arg == "--find") {
          if (k + 1 == args.size()) {
            error = "--find needs a TEXT";
            return std::nullopt;
          }
          q.find_text = args[++k];
        } else {
          q.find_text = arg.substr(7);
        }
      } else if (arg == "--rate") {
        rate = true;
      } else if (arg == "--periods") {
        periods = true;
      } else if (arg == "--split") {
        q.split = true;
        rate_only = rate_only.empty() ? "--split" : rate_only;
      } else if (const std::optional<bool> taken =
                     value_option(arg, args, k, "--columns", q.columns, error)) {
        if (!*taken) return std::nullopt;
        rate_only = rate_only.empty() ? "--columns" : rate_only;
      } else if (const std::optional<bool> taken = value_option(arg, args, k, "--by", q.by, error)) {
        if (!*taken) return std::nullopt;
        rate_only = rate_only.empty() ? "--by" : rate_only;
      } else if (const std::optional<bool> taken = value_option(arg, args, k, "--cdr", cdr, error)) {
        if (!*taken) return std::nullopt;
        rate_only = rate_only.empty() ? "--cdr" : rate_only;
      } else if (arg == "--total") {
        q.total = true;
      } else if (arg == "--help" || arg == "-h") {
        q.help = true;
        return q;
      } else if (arg == "--version") {
        q.version = true;
        return q;
      } else {
        error = "unknown option '" + common::shown_text(arg) + "'";
        return std::nullopt;
      }
    } else {
      operands.push_back(arg);
    }
  }
  if (find && rate) {
    error = "--find and --rate do not go together";
    return std::nullopt;
  }
  if (q.total && !rate) {
    error = "--total goes only with --rate";
    return std::nullopt;
  }
  if (!rate_only.empty() && !rate) {
    error = rate_only + " goes only with --rate";
    return std::nullopt;
  }
  if (periods) {
    if (find || rate || q.json || !operands.empty()) {
      error = "--periods takes no other argument";
      return std::nullopt;
    }
    q.mode = QueryMode::periods;
    return q;
  }
  if (cdr) {
    if (*cdr != "asterisk") {
      error = "--cdr knows asterisk (Master.csv), not '" + common::shown_text(*cdr) + "'";
      return std::nullopt;
    }
    q.asterisk = true;
  }
  if (q.by && !total_key(*q.by)) {
    std::string keys;
    for (const std::string_view k : total_key_names) keys += (keys.empty() ? "" : ", ") + std::string(k);
    error = "--by takes one of " + keys + ", not '" + common::shown_text(*q.by) + "'";
    return std::nullopt;
  }
  if (q.columns && !parse_column_choices(*q.columns, error)) return std::nullopt;
  if (find) {
    q.mode = QueryMode::find;
    if (!operands.empty()) {
      error = "--find takes no other argument";
      return std::nullopt;
    }
    if (!is_utf8(q.find_text)) {
      error = "TEXT must be UTF-8, not '" + common::shown_text(q.find_text) + "'";
      return std::nullopt;
    }
    return q;
  }
  if (rate) {
    q.mode = QueryMode::rate;
    if (q.json) {
      error = "--json does not go with --rate, which writes CSV";
      return std::nullopt;
    }
    if (operands.size() > 1) {
      error = "--rate takes one FILE at most";
      return std::nullopt;
    }
    q.rate_file = operands.empty() ? "-" : operands[0];
    return q;
  }
  if (operands.empty()) {
    error = "no NUMBER given";
    return std::nullopt;
  }
  if (operands.size() > 2) {
    error = "too many arguments";
    return std::nullopt;
  }
  std::string number_error;
  const std::optional<PhoneNumber> number = parse_phone_number(operands[0], number_error);
  if (!number) {
    error = "NUMBER '" + common::shown_text(operands[0]) + "': " + number_error;
    return std::nullopt;
  }
  q.prefix = number->prefix;
  q.area_code = number->area_code;
  if (operands.size() == 2) {
    const std::string_view m = operands[1];
    int value = 0;
    bool in_range = all_digits(m);
    for (std::size_t i = 0; in_range && i < m.size(); ++i) {
      value = value * 10 + (m[i] - '0');
      in_range = value <= longest_call;
    }
    if (!in_range || value < 1) {
      error = "MINUTES must be a whole number from 1 to 6039, not '" + common::shown_text(m) + "'";
      return std::nullopt;
    }
    q.minutes = value;
  }
  return q;
}

int run_tvquery(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<QueryArgs> q = parse_query_args(args, error);
  if (!q) {
    err << "tvquery: " << error << "\n" << usage_text << "Try 'tvquery --help' for more.\n";
    return exit_usage;
  }
  if (q->help || q->version) {
    if (q->help)
      out << usage_text << help_text
          << tariff::describe_configuration_places(tariff::ConfigSearch::from_environment(), "  ")
          << databases_text;
    else
      out << "tvquery " TARIVON_VERSION "\n";
    out.flush();
    return out ? exit_found : exit_no_configuration;
  }

  const tariff::ConfigSearch search = tariff::ConfigSearch::from_environment();
  std::shared_ptr<const tariff::PeriodWeek> week;
  if (q->mode == QueryMode::periods || q->mode == QueryMode::rate) {
    std::string periods_error;
    std::optional<tariff::LoadedPeriods> periods = tariff::load_periods(search, periods_error);
    if (!periods) {
      err << "tvquery: " << periods_error << "\n";
      return exit_no_configuration;
    }
    if (q->mode == QueryMode::periods) {
      out << "# The week of rate periods in force: "
          << (periods->source.empty() ? std::string("the default") : common::shown_text(periods->source))
          << "\n"
          << periods->week.text();
      out.flush();
      if (!out) {
        err << "tvquery: the results could not be written\n";
        return exit_no_configuration;
      }
      return exit_found;
    }
    week = std::make_shared<const tariff::PeriodWeek>(std::move(periods->week));
  }
  std::optional<tariff::ConfigurationFile> file = tariff::open_configuration(search);
  if (!file) {
    err << "Could not find TARIVON.CFG configuration file!\n"
        << "Looked in:\n"
        << tariff::describe_configuration_places(search, "  ");
    return exit_no_configuration;
  }
  tariff::Configuration config = tariff::read_configuration(std::move(*file));
  tariff::check_databases(config);
  for (const int line : config.infinite_rate_lines)
    err << "tvquery: TARIVON.CFG:" << line
        << ": the rate is beyond the range of a float; the amounts that use it are no numbers\n";

  if (q->mode == QueryMode::rate) {
    CallOptions options;
    options.total = q->total;
    std::string error;
    if (q->columns) options.columns = parse_column_choices(*q->columns, error);
    options.asterisk = q->asterisk;
    options.split = q->split;
    if (q->by) options.by = total_key(*q->by);
    options.week = std::move(week);
    return run_rate(config, q->rate_file, options, out, err);
  }
  if (q->mode == QueryMode::find) return run_find(config, q->find_text, q->json, out, err);
  const bool known_area = !q->area_code || tariff::area_index(*q->area_code);
  const std::vector<AreaResult> results =
      known_area ? look_up(config, q->prefix, q->minutes, q->area_code) : std::vector<AreaResult>();
  if (q->json) write_json(out, q->prefix, results);
  if (!known_area)
    err << "tvquery: area code " << *q->area_code << " is not one of 708, 312 and 815\n";
  else if (results.empty())
    err << "Prefix not found!\n";
  else if (!q->json)
    write_table(out, q->prefix, results);
  out.flush();
  if (!out) {
    err << "tvquery: the results could not be written\n";
    return exit_no_configuration;
  }
  return results.empty() ? exit_not_found : exit_found;
}

}  // namespace query
