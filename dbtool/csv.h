// CSV as RFC 4180 has it: fields split at commas, quoted fields with doubled quotes inside, rows
// ended by CR LF or LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dbtool {

struct CsvRow {
  std::size_t line = 0;  // where the row starts (a quoted field may hold line ends)
  std::vector<std::string> fields;
};

struct CsvProblem {
  std::size_t line = 0;
  std::string message;
};

struct CsvTable {
  std::vector<CsvRow> rows;          // empty lines are no rows
  std::vector<CsvProblem> problems;  // rows that could not be read; they are not in `rows`
};

CsvTable parse_csv(std::string_view text);

// The field as it goes into a row: quoted when it holds a comma, a quote or a line end, or begins or
// ends with a blank (which some readers would drop).
void append_csv_field(std::string& out, std::string_view field);

}  // namespace dbtool
