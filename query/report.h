// The results of a lookup as a plain table or as JSON.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "query/lookup.h"

namespace query {

// An amount as tarivon shows it: the float value with two decimals ("%.2f"), no '$'.
std::string amount_text(float dollars);

// `text` as a JSON string, quoted, with '"', '\\' and control characters escaped.
void append_json_string(std::string& out, std::string_view text);

// One block per area code: a heading line, then the cost rows or "no rates"; blocks apart by a
// blank line.
void write_table(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results);

// {"prefix": ..., "results": [{"area_code", "band", "locality", "costs": [{"minutes", and an amount
// named by each period}...]}...]}; amounts are numbers with two decimals, null for a band without rates.
void write_json(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results);

}  // namespace query
