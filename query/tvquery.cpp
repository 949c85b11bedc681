// tvquery: the command line, the configuration as tarivon reads it, and the exit codes.
#include "query/tvquery.h"

#include <algorithm>
#include <vector>

#include "common/shown_text.h"
#include "query/lookup.h"
#include "query/report.h"
#include "tariff/config.h"
#include "tariff/prefix.h"

namespace query {

namespace {

constexpr std::string_view usage_text = "Usage: tvquery [--json] PREFIX [MINUTES]\n";

constexpr std::string_view help_text =
    "Looks PREFIX up in the prefix databases of 708, 312 and 815 named in TARIVON.CFG and shows,\n"
    "for every area code that holds it, its band, its locality and the cost of a 1-, 15-, 30-,\n"
    "45- and 60-minute call, and of a MINUTES-minute call when given, in the rate periods $$$, $$\n"
    "and $.\n"
    "\n"
    "  PREFIX     three digits, 200 or more\n"
    "  MINUTES    a whole number from 1 to 6039\n"
    "  --json     JSON instead of a table\n"
    "  --help     this help\n"
    "  --version  the version\n"
    "\n"
    "Exit codes: 0 found, 1 not found, 2 a usage error, 3 no TARIVON.CFG or the output could\n"
    "not be written.\n"
    "\n"
    "TARIVON.CFG is the first found of these, in this order (the name in any case):\n";

constexpr std::string_view databases_text =
    "A database the configuration names is looked for as given, then in each directory of PATH,\n"
    "then beside TARIVON.CFG.\n";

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
  for (const std::string_view arg : args) {
    if (!options_done && is_option(arg)) {
      if (arg == "--") {
        options_done = true;
      } else if (arg == "--json") {
        q.json = true;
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
  if (operands.empty()) {
    error = "no PREFIX given";
    return std::nullopt;
  }
  if (operands.size() > 2) {
    error = "too many arguments";
    return std::nullopt;
  }
  const std::string_view prefix = operands[0];
  const std::optional<int> prefix_number = tariff::prefix_value(prefix);
  if (!prefix_number) {
    error = "PREFIX must be three digits, not '" + common::shown_text(prefix) + "'";
    return std::nullopt;
  }
  if (!tariff::prefix_in_range(*prefix_number)) {
    error = "PREFIX " + std::string(prefix) + " is below 200";
    return std::nullopt;
  }
  q.prefix = prefix;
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

  const std::vector<AreaResult> results = look_up(config, q->prefix, q->minutes);
  if (q->json) {
    write_json(out, q->prefix, results);
  } else if (!results.empty()) {
    write_table(out, q->prefix, results);
  } else {
    err << "Prefix not found!\n";
  }
  out.flush();
  if (!out) {
    err << "tvquery: the results could not be written\n";
    return exit_no_configuration;
  }
  return results.empty() ? exit_not_found : exit_found;
}

}  // namespace query
