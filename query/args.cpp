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
  bool rate = false;
  bool periods = false;
  // The values of --find, --columns, --by and --cdr, read by the mode they go with.
  std::optional<std::string> find;
  std::optional<std::string> columns;
  std::optional<std::string> by;
  std::optional<std::string> cdr;
  std::string rate_only;  // the first option given that goes only with --rate
  std::vector<std::string_view> operands;

  void given_for_rate(std::string_view option) {
    if (rate_only.empty()) rate_only = option;
  }
};

// The options that take a value, "--name VALUE" or "--name=VALUE", each once.
struct ValueOption {
  std::string_view name;
  std::string_view value;  // what a missing one is called
  bool rate_only;
  std::optional<std::string> Given::*held;
};
constexpr ValueOption value_options[] = {
    {"--find", "a TEXT", false, &Given::find},
    {"--columns", "a value", true, &Given::columns},
    {"--by", "a value", true, &Given::by},
    {"--cdr", "a value", true, &Given::cdr},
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

// The option with a value that `arg` is, by itself or joined to its value.
const ValueOption* value_option(std::string_view arg) {
  for (const ValueOption& o : value_options)
    if (arg == o.name || (arg.starts_with(o.name) && arg.size() > o.name.size() && arg[o.name.size()] == '='))
      return &o;
  return nullptr;
}

// The value of `option`, joined to `args[k]` or the next argument (then `k` moves on to it); false,
// with the message in `error`, when it was given before or has no value.
bool take_value(const ValueOption& option, std::span<const std::string_view> args, std::size_t& k, Given& g,
                std::string& error) {
  std::optional<std::string>& value = g.*option.held;
  if (value) {
    error = std::string(option.name) + " is given twice";
    return false;
  }
  if (args[k] != option.name) {
    value = std::string(args[k].substr(option.name.size() + 1));
  } else if (k + 1 == args.size()) {
    error = std::string(option.name) + " needs " + std::string(option.value);
    return false;
  } else {
    value = std::string(args[++k]);
  }
  if (option.rate_only) g.given_for_rate(option.name);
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
    } else if (const ValueOption* option = value_option(arg)) {
      if (!take_value(*option, args, k, g, error)) return false;
    } else if (arg == "--json") {
      g.q.json = true;
    } else if (arg == "--rate") {
      g.rate = true;
    } else if (arg == "--periods") {
      g.periods = true;
    } else if (arg == "--split") {
      g.q.rate.split = true;
      g.given_for_rate(arg);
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
  g.q.find_text = *g.find;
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
      error = "--by takes one of " + listed(total_key_names) + ", not '" + common::shown_text(*g.by) + "'";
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
