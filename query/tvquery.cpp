// tvquery: the command line, the configuration as tarivon reads it, and the exit codes.
#include "query/tvquery.h"

#include <algorithm>
#include <vector>

#include "common/shown_text.h"
#include "common/utf8.h"
#include "query/find.h"
#include "query/lookup.h"
#include "query/phone_number.h"
#include "query/rate_filter.h"
#include "query/report.h"
#include "tariff/area_codes.h"
#include "tariff/config.h"
#include "tariff/prefix.h"

namespace query {

namespace {

constexpr std::string_view usage_text =
    "Usage: tvquery [--json] NUMBER [MINUTES]\n"
    "       tvquery [--json] --find TEXT\n"
    "       tvquery --rate [--total] [FILE|-]\n";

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
    "  --help     this help\n"
    "  --version  the version\n"
    "\n"
    "Exit codes: 0 found, 1 not found (or a row that could not be rated), 2 a usage error,\n"
    "3 no TARIVON.CFG, one that cannot be read, or the output could not be written.\n"
    "\n"
    "TARIVON.CFG is the first found of these, in this order (the name in any case):\n";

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

}  // namespace

std::optional<QueryArgs> parse_query_args(std::span<const std::string_view> args, std::string& error) {
  QueryArgs q;
  std::vector<std::string_view> operands;
  bool options_done = false;
  bool find = false, rate = false;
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
          << databases_text << tariff::trust_rule_text;
    else
      out << "tvquery " TARIVON_VERSION "\n";
    out.flush();
    return out ? exit_found : exit_no_configuration;
  }

  const tariff::ConfigSearch search = tariff::ConfigSearch::from_environment();
  tariff::ConfigurationLookup lookup = tariff::open_configuration(search);
  for (const std::string& warning : lookup.warnings) err << "tvquery: " << warning << "\n";
  if (lookup.failure) {
    err << "tvquery: cannot read " << *lookup.failure << "\n";
    return exit_no_configuration;
  }
  if (!lookup.file) {
    err << "Could not find TARIVON.CFG configuration file!\n"
        << "Looked in:\n"
        << tariff::describe_configuration_places(search, "  ");
    return exit_no_configuration;
  }
  tariff::Configuration config = tariff::read_configuration(std::move(*lookup.file));
  std::vector<std::string> passed_over;
  tariff::check_databases(config, &passed_over);
  for (const std::string& warning : passed_over) err << "tvquery: " << warning << "\n";
  for (const int line : config.infinite_rate_lines)
    err << "tvquery: TARIVON.CFG:" << line
        << ": the rate is beyond the range of a float; the amounts that use it are no numbers\n";

  if (q->mode == QueryMode::rate) return run_rate(config, q->rate_file, q->total, out, err);
  if (q->mode == QueryMode::find) return run_find(config, q->find_text, q->json, out, err);
  const bool known_area = !q->area_code || tariff::area_index(*q->area_code);
  const std::vector<AreaResult> results =
      known_area ? look_up(config, q->prefix, q->minutes, q->area_code) : std::vector<AreaResult>();
  if (q->json) write_json(out, q->prefix, results);
  if (!known_area)
    err << "tvquery: area code " << area_code_text(*q->area_code) << " is not one of 708, 312 and 815\n";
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
