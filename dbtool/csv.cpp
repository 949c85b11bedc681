// CSV reading and field quoting.
#include "dbtool/csv.h"

namespace dbtool {

namespace {

// Splits CSV text in one pass: parse_csv moves a Reader over it row by row and hands a field that
// starts with a quote to read_quoted. A bad row is dropped whole and noted under its starting
// line, and reading goes on at the next line; an unclosed quote ends the parse. append_csv_field
// does the reverse, for one field.
struct Reader {
  std::string_view text;
  std::size_t pos = 0;
  std::size_t line = 1;

  bool at_end() const { return pos >= text.size(); }
  // A CR ends the row only with an LF behind it; a lone CR is field data.
  bool at_row_end() const {
    return at_end() || text[pos] == '\n' ||
           (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n');
  }
  // Call only where at_row_end() holds: the second step takes whatever byte stands there as the
  // LF.
  void take_row_end() {
    if (at_end()) return;
    if (text[pos] == '\r') ++pos;
    ++pos;  // the LF
    ++line;
  }
  // After a problem: on to the start of the next line.
  void skip_line() {
    while (!at_end() && text[pos] != '\n') ++pos;
    if (!at_end()) {
      ++pos;
      ++line;
    }
  }
};

// One quoted field, the reader on its opening quote. False when the text ends inside it.
bool read_quoted(Reader& r, std::string& field) {
  ++r.pos;
  while (!r.at_end()) {
    const char c = r.text[r.pos++];
    if (c == '"') {
      // A quote closes the field unless another follows; the pair gives one quote, so "a""b" reads
      // as a"b.
      if (r.at_end() || r.text[r.pos] != '"') return true;
      ++r.pos;
    } else if (c == '\n') {
      ++r.line;
    }
    field.push_back(c);
  }
  return false;
}

}  // namespace

CsvTable parse_csv(std::string_view text) {
  CsvTable table;
  Reader r{text};
  while (!r.at_end()) {
    CsvRow row;
    row.line = r.line;
    if (r.at_row_end()) {  // an empty line
      r.take_row_end();
      continue;
    }
    std::string problem;
    for (;;) {
      std::string field;
      if (!r.at_end() && r.text[r.pos] == '"') {
        if (!read_quoted(r, field)) {
          // The open quote has taken the rest of the text, so no row is left to go on with.
          table.problems.push_back({row.line, "quoted field is not closed"});
          return table;
        }
        if (!r.at_row_end() && r.text[r.pos] != ',') problem = "text after the closing quote of a field";
      } else {
        while (!r.at_row_end() && r.text[r.pos] != ',') {
          if (r.text[r.pos] == '"') problem = "quote inside a field that is not quoted";
          field.push_back(r.text[r.pos++]);
        }
      }
      if (!problem.empty()) break;
      row.fields.push_back(std::move(field));
      if (r.at_row_end()) break;
      // A comma last in the row still leads to one more pass: "a," gives the fields "a" and "".
      ++r.pos;  // the comma
    }
    if (!problem.empty()) {
      table.problems.push_back({row.line, problem});
      r.skip_line();
      continue;
    }
    r.take_row_end();
    table.rows.push_back(std::move(row));
  }
  return table;
}

void append_csv_field(std::string& out, std::string_view field) {
  const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace dbtool
