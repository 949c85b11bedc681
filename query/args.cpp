// tvquery's command line: the options and operands taken apart, then read by the parser of the
// mode they ask for.
#include <algorithm>
#include <vector>

#include "common/shown_text.h"
#include "common/utf8.h"
#include "query/call_columns.h"
#include "query/phone_number.h"
#include "query/totals_by.h"
#include "query/tvquery.h"
#include "tariff/pricing.h"
#include "tariff/texts.h"

namespace query {

namespace {

// What the command line holds before a mode reads it.
struct Given {
  QueryArgs q;
  bool find = false;
  bool rate = false;
  bool periods = false;
  // The values of --columns, --by and --cdr, read by the mode --rate.
  std::optional<std::string> columns;
  std::optional<std::string> by;
  std::optional<std::string> cdr;
  std::string rate_only;  // the first option given that goes only with --rate
  std::vector<std::string_view> operands;
};

// "-5" is a number that is out of range, not an option.
bool is_option(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

bool is_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();)
    if (!common::next_code_point(s, pos)) return false;
  return true;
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

// The options in any order, the operands in theirs; false at an option that is no option of
// tvquery's. --help and --version end the reading.
bool take_options(std::span<const std::string_view> args, Given& g, std::string& error) {
  bool options_done = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (options_done || !is_option(arg)) {
      g.operands.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--json") {
      g.q.json = true;
    } else if (arg == "--find" || arg.starts_with("--find=")) {
      if (g.find) {
        error = "--find is given twice";
        return false;
      }
      g.find = true;
      if (arg != "--find") {
        g.q.find_text = arg.substr(7);
      } else if (k + 1 < args.size()) {
        g.q.find_text = args[++k];
      } else {
        error = "--find needs a TEXT";
        return false;
      }
    } else if (arg == "--rate") {
      g.rate = true;
    } else if (arg == "--periods") {
      g.periods = true;
    } else if (arg == "--split") {
      g.q.rate.split = true;
      if (g.rate_only.empty()) g.rate_only = arg;
    } else if (const std::optional<bool> taken = value_option(arg, args, k, "--columns", g.columns, error)) {
      if (!*taken) return false;
      if (g.rate_only.empty()) g.rate_only = "--columns";
    } else if (const std::optional<bool> taken = value_option(arg, args, k, "--by", g.by, error)) {
      if (!*taken) return false;
      if (g.rate_only.empty()) g.rate_only = "--by";
    } else if (const std::optional<bool> taken = value_option(arg, args, k, "--cdr", g.cdr, error)) {
      if (!*taken) return false;
      if (g.rate_only.empty()) g.rate_only = "--cdr";
    } else if (arg == "--total") {
      g.q.rate.total = true;
    } else if (arg == "--help" || arg == "-h" || arg == "--version") {
      (arg == "--version" ? g.q.version : g.q.help) = true;
      return true;
    } else {
      error = "unknown option '" + common::shown_text(arg) + "'";
      return false;
    }
  }
  return true;
}

bool read_find(Given& g, std::string& error) {
  g.q.mode = QueryMode::find;
  if (!g.operands.empty())
    error = "--find takes no other argument";
  else if (!is_utf8(g.q.find_text))
    error = "TEXT must be UTF-8, not '" + common::shown_text(g.q.find_text) + "'";
  return error.empty();
}

bool read_rate(Given& g, std::string& error) {
  g.q.mode = QueryMode::rate;
  if (g.q.json) {
    error = "--json does not go with --rate, which writes CSV";
    return false;
  }
  if (g.operands.size() > 1) {
    error = "--rate takes one FILE at most";
    return false;
  }
  if (g.cdr && *g.cdr != "asterisk") {
    error = "--cdr knows asterisk (Master.csv), not '" + common::shown_text(*g.cdr) + "'";
    return false;
  }
  if (g.by) {
    g.q.rate.by = total_key(*g.by);
    if (!g.q.rate.by) {
      std::string keys;
      for (const std::string_view k : total_key_names) keys += (keys.empty() ? "" : ", ") + std::string(k);
      error = "--by takes one of " + keys + ", not '" + common::shown_text(*g.by) + "'";
      return false;
    }
  }
  if (g.columns) {
    g.q.rate.columns = parse_column_choices(*g.columns, error);
    if (!g.q.rate.columns) return false;
  }
  g.q.rate.asterisk = g.cdr.has_value();
  g.q.rate_file = g.operands.empty() ? "-" : g.operands[0];
  return true;
}

bool read_lookup(Given& g, std::string& error) {
  if (g.operands.empty()) {
    error = "no NUMBER given";
    return false;
  }
  if (g.operands.size() > 2) {
    error = "too many arguments";
    return false;
  }
  std::string number_error;
  const std::optional<PhoneNumber> number = parse_phone_number(g.operands[0], number_error);
  if (!number) {
    error = "NUMBER '" + common::shown_text(g.operands[0]) + "': " + number_error;
    return false;
  }
  g.q.prefix = number->prefix;
  g.q.area_code = number->area_code;
  if (g.operands.size() == 2) {
    g.q.minutes = tariff::parse_minutes(g.operands[1]);
    if (!g.q.minutes) {
      error = "MINUTES must be " + tariff::minutes_rule_text() + ", not '" +
              common::shown_text(g.operands[1]) + "'";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<QueryArgs> parse_query_args(std::span<const std::string_view> args, std::string& error) {
  Given g;
  if (!take_options(args, g, error)) return std::nullopt;
  if (g.q.help || g.q.version) return g.q;
  if (g.find && g.rate) {
    error = "--find and --rate do not go together";
    return std::nullopt;
  }
  if (g.q.rate.total && !g.rate) {
    error = "--total goes only with --rate";
    return std::nullopt;
  }
  if (!g.rate_only.empty() && !g.rate) {
    error = g.rate_only + " goes only with --rate";
    return std::nullopt;
  }
  if (g.periods) {
    if (g.find || g.rate || g.q.json || !g.operands.empty()) {
      error = "--periods takes no other argument";
      return std::nullopt;
    }
    g.q.mode = QueryMode::periods;
    return g.q;
  }
  const bool read = g.find ? read_find(g, error) : g.rate ? read_rate(g, error) : read_lookup(g, error);
  if (!read) return std::nullopt;
  return g.q;
}

}  // namespace query
