// The columns of the rows tvquery --rate writes.
#include "query/rate_columns.h"

#include "common/csv.h"
#include "common/shown_text.h"

namespace query {

const std::string& rate_header() {
  static const std::string header = [] {
    std::string text;
    for (const std::string_view name : rate_column_names) text.append(text.empty() ? "" : ",").append(name);
    return text + "\n";
  }();
  return header;
}

void append_shown_field(std::string& out, std::string_view field) {
  bool printable = true;
  for (std::size_t i = 0; printable && i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    printable = c >= 0x20 && c < 0x7F;
  }
  if (printable && common::needs_no_quotes(field))
    out += field;
  else
    common::append_csv_field(out, printable ? std::string(field) : common::shown_text(field));
}

}  // namespace query
