// The columns of the rows tvquery --rate writes.
#include "query/rate_columns.h"

#include <cstdint>
#include <cstring>

#include "common/csv.h"
#include "common/shown_text.h"

namespace query {

// Builds the text pieces of a rate row. The header is joined from rate_column_names on the first
// call and kept, so later calls return the same string. A line that passes plain_text may be
// copied whole; otherwise append_shown_field decides field by field between a plain copy, quoting
// and escaping.
const std::string& rate_header() {
  static const std::string header = [] {
    std::string text;
    for (const std::string_view name : rate_column_names) text.append(text.empty() ? "" : ",").append(name);
    return text + "\n";
  }();
  return header;
}

std::string rows_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " row" : " rows");
}

bool plain_text(std::string_view text) {
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  // A byte of w is 0 exactly where this has its high bit (bytes from 0x80 being refused already).
  const auto has_zero = [&](std::uint64_t w) { return ((w - ones) & ~w & highs) != 0; };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    // With every byte below 0x80, subtracting 0x20 sets a high bit only if some byte was smaller:
    // 0x1F gives 0xFF. A borrow can start only at such a byte, so it cannot spoil a good word. XOR
    // turns a byte equal to 0x7F or a quote into 0 for has_zero.
    if ((w & highs) != 0 || ((w - ones * 0x20) & highs) != 0 || has_zero(w ^ (ones * 0x7F)) ||
        has_zero(w ^ (ones * '"')))
      return false;
  }
  for (; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x20 || u >= 0x7F || u == '"') return false;
  }
  return true;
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
