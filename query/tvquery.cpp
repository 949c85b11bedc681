// tvquery: the program's steps, from the command line read to the mode it asks for, with the
// configuration as tarivon reads it.
#include "query/tvquery.h"

#include <memory>
#include <string>
#include <vector>

#include "common/program_answer.h"
#include "common/shown_text.h"
#include "query/find.h"
#include "query/lookup.h"
#include "query/rate_filter.h"
#include "query/report.h"
#include "tariff/area_codes.h"
#include "tariff/config.h"
#include "tariff/period_week.h"
#include "tariff/texts.h"

namespace query {

namespace {

constexpr std::string_view usage_text =
    "Usage: tvquery [--json] NUMBER [MINUTES]\n"
    "       tvquery [--json] --find TEXT\n"
    "       tvquery --rate [--total] [--columns LIST] [--cdr asterisk] [--split] [--by KEY] [FILE|-]\n"
    "       tvquery --periods\n";

std::string help_text() {
  return "Looks NUMBER up in the prefix databases of " + tariff::area_codes_text() +
         " named in TARIVON.CFG and shows,\n"
         "for every area code that holds its prefix, its band, its locality and the cost of a 1-, 15-,\n"
         "30-, 45- and 60-minute call, and of a MINUTES-minute call when given, in the rate periods\n" +
         tariff::period_names_text("and") +
         ".\n"
         "\n"
         "  NUMBER     a prefix (three digits, 200 or more: every area code is searched) or a\n"
         "             telephone number, whose area code picks the one database searched:\n"
         "             312-344, 312-344-1234, (312) 344-1234, 312.344.1234, 3123441234,\n"
         "             1-312-344-1234, +1 312 344 1234\n"
         "  MINUTES    " +
         tariff::minutes_rule_text() +
         "\n"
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
         "  --version  the version, the copyright and the licence\n"
         "\n"
         "Exit codes: 0 found, 1 not found (or a row that could not be rated), 2 a usage error,\n"
         "3 no TARIVON.CFG, one that cannot be read, a PERIODS.CFG that cannot be used, or the\n"
         "output could not be written.\n"
         "\n"
         "TARIVON.CFG, and PERIODS.CFG, are each the first found of these, in this order (the\n"
         "name in any case):\n";
}

constexpr std::string_view databases_text =
    "A database the configuration names is looked for as given, then in each directory of PATH,\n"
    "then beside TARIVON.CFG.\n";

// What a lookup said of files of other users it passed over or used, one line each.
void write_warnings(const std::vector<std::string>& warnings, std::ostream& err) {
  for (const std::string& warning : warnings) err << "tvquery: " << warning << "\n";
}

// tvquery --periods: the schedule in the file's own format, behind a comment saying where it came from.
int write_periods(const tariff::LoadedPeriods& periods, std::ostream& out, std::ostream& err) {
  out << "# The week of rate periods in force: "
      << (periods.source.empty() ? std::string("the default") : common::shown_text(periods.source)) << "\n"
      << periods.week.text();
  return flush_or_report(out, err, exit_found);
}

// The configuration as tarivon reads it, its databases checked: nothing, with the reason on `err`,
// when there is none to use. What the lookup passed over and the rates beyond a float are said on
// `err` either way.
std::optional<tariff::Configuration> load_configuration(const tariff::ConfigSearch& search,
                                                        std::ostream& err) {
  tariff::ConfigurationLookup lookup = tariff::open_configuration(search);
  write_warnings(lookup.warnings, err);
  if (lookup.failure) {
    err << "tvquery: cannot read " << *lookup.failure << "\n";
    return std::nullopt;
  }
  if (!lookup.file) {
    err << "Could not find TARIVON.CFG configuration file!\n"
        << "Looked in:\n"
        << tariff::describe_configuration_places(search, "  ");
    return std::nullopt;
  }
  std::string read_failure;
  std::optional<tariff::Configuration> config =
      tariff::read_configuration(std::move(*lookup.file), read_failure);
  if (!config) {
    err << "tvquery: cannot read " << read_failure << "\n";
    return std::nullopt;
  }
  std::vector<std::string> passed_over;
  tariff::check_databases(*config, &passed_over);
  write_warnings(passed_over, err);
  for (const int line : config->infinite_rate_lines)
    err << "tvquery: TARIVON.CFG:" << line
        << ": the rate is beyond the range of a float; the amounts that use it are no numbers\n";
  return config;
}

// tvquery --help: the usage, what each argument does and the places the files are looked for.
int write_help(const tariff::ConfigSearch& search, std::ostream& out, std::ostream& err) {
  const std::string text = std::string(usage_text) + help_text() +
                           tariff::describe_configuration_places(search, "  ") + std::string(databases_text) +
                           std::string(tariff::trust_rule_text);
  return common::write_answer(out, err, "tvquery", text, exit_no_configuration);
}

// tvquery --periods: the week in force, or why it cannot be had.
int run_periods(const tariff::ConfigSearch& search, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<tariff::LoadedPeriods> periods = tariff::load_periods(search, error);
  if (!periods) {
    err << "tvquery: " << error << "\n";
    return exit_no_configuration;
  }
  write_warnings(periods->warnings, err);
  return write_periods(*periods, out, err);
}

// How --rate reads its rows, as the command line says, with the week of rate periods loaded only
// when a row needs it (its warnings said then).
CallOptions call_options(const QueryArgs& q, const tariff::ConfigSearch& search, std::ostream& err) {
  CallOptions options = q.rate;
  options.load_week = [search, &err](std::string& periods_error) -> std::optional<tariff::PeriodWeek> {
    std::optional<tariff::LoadedPeriods> periods = tariff::load_periods(search, periods_error);
    if (!periods) return std::nullopt;
    write_warnings(periods->warnings, err);
    return std::move(periods->week);
  };
  return options;
}

// tvquery NUMBER [MINUTES]: the tables or the JSON of every area code searched that holds the
// prefix.
int run_lookup(const tariff::Configuration& config, const QueryArgs& q, std::ostream& out,
               std::ostream& err) {
  const bool known_area = !q.area_code || tariff::area_index(*q.area_code);
  const std::vector<AreaResult> results =
      known_area ? look_up(config, q.prefix, q.minutes, q.area_code) : std::vector<AreaResult>();
  if (q.json) write_json(out, q.prefix, results);
  if (!known_area)
    err << "tvquery: " << tariff::unknown_area_message(*q.area_code) << "\n";
  else if (results.empty())
    err << "Prefix not found!\n";
  else if (!q.json)
    write_table(out, q.prefix, results);
  return flush_or_report(out, err, results.empty() ? exit_not_found : exit_found);
}

}  // namespace

int run_tvquery(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<QueryArgs> q = parse_query_args(args, error);
  if (!q) {
    err << "tvquery: " << error << "\n" << usage_text << "Try 'tvquery --help' for more.\n";
    return exit_usage;
  }
  if (q->version)
    return common::write_answer(out, err, "tvquery", common::version_text("tvquery"), exit_no_configuration);
  const tariff::ConfigSearch search = tariff::ConfigSearch::from_environment();
  if (q->help) return write_help(search, out, err);
  if (q->mode == QueryMode::periods) return run_periods(search, out, err);

  const std::optional<tariff::Configuration> config = load_configuration(search, err);
  if (!config) return exit_no_configuration;
  if (q->mode == QueryMode::rate)
    return run_rate(*config, q->rate_file, call_options(*q, search, err), out, err);
  if (q->mode == QueryMode::find) return run_find(*config, q->find_text, q->json, out, err);
  return run_lookup(*config, *q, out, err);
}

int flush_or_report(std::ostream& out, std::ostream& err, int code) {
  out.flush();
  if (out) return code;
  err << "tvquery: the results could not be written\n";
  return exit_no_configuration;
}

}  // namespace query
