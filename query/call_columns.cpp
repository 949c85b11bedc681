// Columns by name: --columns, the names of a header, the layout of Asterisk's call records.
#include "query/call_columns.h"

#include "common/ascii.h"
#include "common/shown_text.h"

namespace query {

namespace {

namespace ascii = common::ascii;

std::string_view trimmed(std::string_view s) {
  return ascii::trim(s);
}

// The index found is cast straight to a Role, so role_names must list its names in the order of
// the enumerators: "Seconds " is trimmed, matches index 2 and becomes Role::seconds.
std::optional<Role> role_of(std::string_view name) {
  for (std::size_t r = 0; r < role_names.size(); ++r)
    if (ascii::same_in_any_case(trimmed(name), role_names[r])) return static_cast<Role>(r);
  return std::nullopt;
}

// The column a name stands for in the header: the exact name first, then one differing in case.
std::optional<std::size_t> column_named(std::span<const std::string_view> names, std::string_view name) {
  // The whole header is searched for an exact match before case is ignored, so in "Start,start"
  // the name "start" gives column 1, not 0. Of equal names the first wins. Only the header's names
  // are trimmed here; parse_column_choices has already trimmed the chosen one.
  for (std::size_t k = 0; k < names.size(); ++k)
    if (trimmed(names[k]) == name) return k;
  for (std::size_t k = 0; k < names.size(); ++k)
    if (ascii::same_in_any_case(trimmed(names[k]), name)) return k;
  return std::nullopt;
}

// The column a choice names among `names`.
std::optional<std::size_t> column_of(std::span<const std::string_view> names, const ColumnChoice& c,
                                     std::string& error) {
  // A choice by number skips the search by name but still has to pass the bound check below: 7
  // among five columns is held as 6 and ends in the same message as an unknown name, which shows
  // the text as it was typed.
  std::optional<std::size_t> k = c.number;
  if (!k) k = column_named(names, c.column);
  if (k && *k < names.size()) return k;
  std::string list;
  for (const std::string_view n : names) list += (list.empty() ? "" : ", ") + common::shown_text(trimmed(n));
  error =
      "--columns: the records have no column '" + common::shown_text(c.column) + "' (they have " + list + ")";
  return std::nullopt;
}

// The position of a column of Asterisk's records, by its name.
consteval std::size_t asterisk_column(std::string_view name) {
  for (std::size_t k = 0; k < asterisk_columns.size(); ++k)
    if (asterisk_columns[k] == name) return k;
  // Reaching a throw while a consteval function is evaluated stops the build, so a misspelt column
  // name in asterisk_layout cannot compile.
  throw "no such column of Asterisk's records";
}

// One length and one period, and a number.
bool complete(const ColumnLayout& layout, std::string& error) {
  const auto has = [&](Role r) { return layout[r].has_value(); };
  if (!has(Role::number)) {
    error = "no number column: name one number (the columns tvquery knows are " + listed(role_names) +
            "), or say which with --columns";
    return false;
  }
  // Equal means both or neither, and exactly one is wanted; testing one of the two is then enough
  // to pick the message. Start and period below work the same way.
  if (has(Role::minutes) == has(Role::seconds)) {
    error = has(Role::minutes) ? "minutes and seconds: name one of them as the length"
                               : "no minutes or seconds column for the length of a call";
    return false;
  }
  if (has(Role::period) == has(Role::start)) {
    error = has(Role::period) ? "period and start: name one of them for the period"
                              : "no period or start column for the period of a call";
    return false;
  }
  return true;
}

}  // namespace

std::string listed(std::span<const std::string_view> names) {
  std::string text;
  for (const std::string_view name : names) text.append(text.empty() ? "" : ", ").append(name);
  return text;
}

std::optional<std::vector<ColumnChoice>> parse_column_choices(std::string_view text, std::string& error) {
  std::vector<ColumnChoice> choices;
  while (true) {
    // Without a further comma the entry is all that remains. An empty text or a trailing comma, as
    // in "number=dst,", leaves an empty entry, which is refused for want of "=".
    const std::size_t comma = text.find(',');
    const std::string_view entry = text.substr(0, comma);
    const std::size_t eq = entry.find('=');
    const std::string_view column =
        eq == std::string_view::npos ? std::string_view() : trimmed(entry.substr(eq + 1));
    if (eq == std::string_view::npos || column.empty()) {
      error = "--columns: expected ROLE=COLUMN entries apart by commas (number=dst,seconds=billsec), not '" +
              common::shown_text(entry) + "'";
      return std::nullopt;
    }
    const std::optional<Role> role = role_of(entry.substr(0, eq));
    if (!role) {
      error = "--columns: '" + common::shown_text(trimmed(entry.substr(0, eq))) +
              "' is no column tvquery knows (" + listed(role_names) + ")";
      return std::nullopt;
    }
    for (const ColumnChoice& c : choices)
      if (c.role == *role) {
        error = "--columns: " + std::string(role_names[static_cast<std::size_t>(*role)]) + " is given twice";
        return std::nullopt;
      }
    ColumnChoice choice{*role, std::string(column), std::nullopt};
    // An empty column was refused above, so std::stoul gets at least one digit, and the limit of
    // six keeps the value within its range. A longer run of digits stays a name. "3" is kept as 2,
    // since layouts count from 0.
    if (column.find_first_not_of("0123456789") == std::string_view::npos && column.size() <= 6) {
      const std::size_t n = std::stoul(std::string(column));
      if (n == 0) {
        error = "--columns: columns are counted from 1";
        return std::nullopt;
      }
      choice.number = n - 1;
    }
    choices.push_back(std::move(choice));
    if (comma == std::string_view::npos) return choices;
    text.remove_prefix(comma + 1);
  }
}

// One matching field is enough. Choices by number are passed over, because a number tells nothing
// about whether the row holds names.
bool looks_like_header(std::span<const std::string_view> fields, const std::vector<ColumnChoice>& choices) {
  for (const std::string_view f : fields) {
    if (role_of(f)) return true;
    for (const ColumnChoice& c : choices)
      if (!c.number && ascii::same_in_any_case(trimmed(f), c.column)) return true;
  }
  return false;
}

std::optional<ColumnLayout> layout_from_header(std::span<const std::string_view> names,
                                               const std::vector<ColumnChoice>& choices, std::string& error) {
  ColumnLayout layout;
  layout.width = names.size();
  for (std::size_t k = 0; k < names.size(); ++k)
    if (const std::optional<Role> r = role_of(names[k])) {
      std::optional<std::size_t>& at = layout.at[static_cast<std::size_t>(*r)];
      // When a header repeats a role's name, the first column keeps the role.
      if (!at) at = k;
    }
  // Choices come after the header's own names so that they can override them. With
  // "number,start,seconds" and period=start, column 1 leaves Role::start and becomes the period;
  // if it kept both roles, complete() would refuse the layout.
  for (const ColumnChoice& c : choices) {
    const std::optional<std::size_t> k = column_of(names, c, error);
    if (!k) return std::nullopt;
    // A column chosen for one role is no longer another's by its name.
    for (std::optional<std::size_t>& at : layout.at)
      if (at == k) at.reset();
    layout.at[static_cast<std::size_t>(c.role)] = k;
  }
  if (!complete(layout, error)) return std::nullopt;
  return layout;
}

std::optional<ColumnLayout> layout_from_numbers(const std::vector<ColumnChoice>& choices,
                                                std::string& error) {
  // The width stays 0 here, and CallRows::take_layout sets it from the first row. For the same
  // reason column numbers are not checked against a width; CallRows::field gives an empty text for
  // a column beyond the row.
  ColumnLayout layout;
  for (const ColumnChoice& c : choices) {
    if (!c.number) {
      error = "--columns: '" + common::shown_text(c.column) +
              "' names a column of a header, and the input has none: give the column's number";
      return std::nullopt;
    }
    layout.at[static_cast<std::size_t>(c.role)] = c.number;
  }
  if (!complete(layout, error)) {
    error = "--columns: " + error;
    return std::nullopt;
  }
  return layout;
}

std::optional<ColumnLayout> asterisk_layout(const std::vector<ColumnChoice>& choices, std::string& error) {
  ColumnLayout layout;
  // The width is fixed before any row is read, so CallRows::line reports a row with another number
  // of fields as an error.
  layout.width = asterisk_columns.size();
  layout.at[static_cast<std::size_t>(Role::number)] = asterisk_column("dst");
  layout.at[static_cast<std::size_t>(Role::start)] = asterisk_column("answer");
  layout.at[static_cast<std::size_t>(Role::seconds)] = asterisk_column("billsec");
  // A role chosen replaces the one of the record that stands for the same thing.
  const auto other = [](Role r) {
    switch (r) {
      case Role::minutes:
        return Role::seconds;
      case Role::seconds:
        return Role::minutes;
      case Role::period:
        return Role::start;
      case Role::start:
        return Role::period;
      case Role::number:
        break;
    }
    // Reached only for Role::number, which has no counterpart; the loop below tests for it first,
    // so this value is never used to clear a column.
    return Role::number;
  };
  for (const ColumnChoice& c : choices) {
    const std::optional<std::size_t> k = column_of(asterisk_columns, c, error);
    if (!k) return std::nullopt;
    // The defaults already fill a length and a start, so the counterpart must be emptied or
    // complete() would find two. With minutes=userfield, seconds loses column 13 and minutes gets
    // 17. Of two choices for the same pair, the later one stands.
    if (c.role != Role::number) layout.at[static_cast<std::size_t>(other(c.role))].reset();
    layout.at[static_cast<std::size_t>(c.role)] = k;
  }
  if (!complete(layout, error)) return std::nullopt;
  // Compared after the choices are applied: the fallback holds only while the start is read from
  // "answer". With start=end, or with a period column chosen, there is none.
  if (layout[Role::start] == asterisk_column("answer")) layout.start_fallback = asterisk_column("start");
  // Set whatever the choices are. It is what makes CallRows::unanswered rate calls not marked
  // ANSWERED at no cost; the other layouts leave it empty and skip that test.
  layout.disposition = asterisk_column("disposition");
  return layout;
}

}  // namespace query
