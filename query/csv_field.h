// CSV fields of --rate's rows: a line cut into its fields, and a field written into a row.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace query {

// The fields of one line. A field beginning with a quote runs to the closing quote, "" standing
// for a quote inside; only blanks may follow it. A line is never more than one row: a quote left
// open is a problem, not a line end inside a field.
struct CsvFields {
  std::vector<std::string_view> text;
  const char* problem = nullptr;  // why the line could not be cut; the fields are then incomplete

  std::size_t count() const { return text.size(); }

  void split(std::string_view line);

 private:
  std::string unquoted_;                                     // the text of quoted fields, in turn
  std::vector<std::pair<std::size_t, std::size_t>> quoted_;  // field, where its text ends in unquoted_
};

// True when `text` is printable ASCII without a quote: written as it stands, nothing in it needs
// escaping or quoting but a comma. Every row asks, so it looks at eight bytes at a time.
bool plain_text(std::string_view text);

// A field as it goes into a row: control bytes and bytes that are no UTF-8 written as \xNN (the
// output may be a terminal), then quoted when it holds a comma or a quote or begins or ends with
// a blank.
void append_csv_field(std::string& out, std::string_view field);

}  // namespace query
