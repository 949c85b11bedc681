// Which column of a list of calls is which: by the names of its header, by --columns, or by the
// fixed layout of a PBX's call-detail records.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace query {

// What tvquery reads of a call; every other column is kept as it stands.
enum class Role { number, minutes, seconds, period, start };
constexpr std::array<std::string_view, 5> role_names = {"number", "minutes", "seconds", "period", "start"};

// `names` apart by a comma and a blank, as messages list what is known: "number, minutes, ...".
std::string listed(std::span<const std::string_view> names);

// The column of each role in a row (from 0), and for call-detail records the column read when the
// start is empty and the column of the disposition.
struct ColumnLayout {
  std::array<std::optional<std::size_t>, role_names.size()> at{};
  std::optional<std::size_t> start_fallback;
  std::optional<std::size_t> disposition;
  std::size_t width = 0;  // the fields of every row; 0 until the first row says

  std::optional<std::size_t> operator[](Role r) const { return at[static_cast<std::size_t>(r)]; }
};

// One ROLE=COLUMN of --columns: COLUMN a name of the header, or a column number counted from 1.
struct ColumnChoice {
  Role role;
  std::string column;
  std::optional<std::size_t> number;  // from 0, when COLUMN is a number
};

// "number=dst,seconds=billsec,start=answer"; nothing, with a usage message, for a role that is no
// role, a role named twice, or an entry that is not ROLE=COLUMN.
std::optional<std::vector<ColumnChoice>> parse_column_choices(std::string_view text, std::string& error);

// True when a first row with these fields is a header: it holds a role's name, or a column that
// `choices` names.
bool looks_like_header(std::span<const std::string_view> fields, const std::vector<ColumnChoice>& choices);

// The layout of rows under a header: its own names (in any case, blanks around them ignored),
// then `choices` on top. Nothing, with a usage message, when a chosen name is not in the header,
// there is no number column, or the length or the period is named twice or not at all.
std::optional<ColumnLayout> layout_from_header(std::span<const std::string_view> names,
                                               const std::vector<ColumnChoice>& choices, std::string& error);

// The layout of rows without a header: `choices` must give column numbers.
std::optional<ColumnLayout> layout_from_numbers(const std::vector<ColumnChoice>& choices, std::string& error);

// Asterisk's Master.csv: no header, these 18 columns; the number is dst, the start answer (start
// when answer is empty), the length billsec.
constexpr std::array<std::string_view, 18> asterisk_columns = {
    "accountcode", "src",     "dst",         "dcontext", "clid",     "channel",
    "dstchannel",  "lastapp", "lastdata",    "start",    "answer",   "end",
    "duration",    "billsec", "disposition", "amaflags", "uniqueid", "userfield"};
std::optional<ColumnLayout> asterisk_layout(const std::vector<ColumnChoice>& choices, std::string& error);

}  // namespace query
