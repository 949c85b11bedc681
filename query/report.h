// The results of a lookup as a plain table or as JSON, and the pieces of both that a find and the
// amounts of --rate share.
#pragma once

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/lookup.h"

namespace query {

// An amount as tarivon shows it: the float value with two decimals ("%.2f"), no '$'.
std::string amount_text(float dollars);

// `text` as a JSON string, quoted, with '"', '\\' and control characters escaped.
void append_json_string(std::string& out, std::string_view text);

// A find's heading line, with its LF: "A.C. 312   Prefix: 344   Band: B   City: BRACKENFORD".
std::string heading_line(std::string_view area_code, std::string_view prefix, std::string_view band,
                         std::string_view locality);

// `"name": value` for each member, `separator` between them.
void append_json_members(std::string& doc,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> members,
                         std::string_view separator);

// A JSON document of results, {"<name>": value, "results": [...]}: its start, up to the first
// result, and its end behind the last.
void begin_results_json(std::string& doc, std::string_view name, std::string_view value);
void end_results_json(std::string& doc, bool no_results);

// One block per area code: a heading line, then the cost rows or "no rates"; blocks apart by a
// blank line.
void write_table(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results);

// {"prefix": ..., "results": [{"area_code", "band", "locality", "costs": [{"minutes", and an amount
// named by each period}...]}...]}; amounts are numbers with two decimals, null for a band without rates.
void write_json(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results);

}  // namespace query
