// CSV fields of --rate's rows: cutting a line, quoting a field.
#include "query/csv_field.h"

#include <cstdint>
#include <cstring>

#include "common/shown_text.h"

namespace query {

namespace {

// Cuts one line of CSV into fields and writes a field back in a form that can be read as one
// again. Cutting yields views: a bare field points into the caller's line, a quoted one into a
// buffer of unescaped text kept by the object. Writing escapes first and quotes second, with a
// short way out for plain text.
bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool plain_text(std::string_view text) {
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  // A byte of w is 0 exactly where this has its high bit (bytes from 0x80 being refused already).
  const auto has_zero = [&](std::uint64_t w) { return ((w - ones) & ~w & highs) != 0; };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    // Copied because the text need not be aligned for an eight-byte read.
    std::memcpy(&w, text.data() + i, 8);
    // A byte below 0x20 borrows and shows its high bit: 0x09 - 0x20 leaves 0xE9. Bytes from 0x20
    // to 0x7F leave 0x00 to 0x5F and borrow nothing from their neighbours.
    if ((w & highs) != 0 || ((w - ones * 0x20) & highs) != 0 || has_zero(w ^ (ones * 0x7F)) ||
        has_zero(w ^ (ones * '"')))
      return false;
  }
  // The last bytes, up to seven, one by one under the same rules.
  for (; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x20 || u >= 0x7F || u == '"') return false;
  }
  return true;
}

// The views hold only until the next split and while the line's own bytes live. An empty line is
// one empty field, and "a,," is three.
void CsvFields::split(std::string_view line) {
  text.clear();
  problem = nullptr;
  unquoted_.clear();
  quoted_.clear();
  std::size_t pos = 0;
  for (;;) {
    std::size_t next;  // where the separator or the end stands
    if (pos < line.size() && line[pos] == '"') {
      std::size_t i = pos + 1;
      for (;;) {
        const std::size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) {
          problem = "a quoted field is not closed on its line";
          return;
        }
        unquoted_.append(line.substr(i, quote - i));
        if (quote + 1 < line.size() && line[quote + 1] == '"') {
          unquoted_ += '"';
          i = quote + 2;
          continue;
        }
        i = quote + 1;
        break;
      }
      while (i < line.size() && is_blank(line[i])) ++i;
      if (i < line.size() && line[i] != ',') {
        problem = "a quoted field has more behind its closing quote";
        return;
      }
      // An empty view holds the field's place, since a later append to unquoted_ may move its
      // bytes. Only the end is kept: each text starts where the one before it ends.
      quoted_.emplace_back(text.size(), unquoted_.size());
      text.emplace_back();
      next = i;
    } else {
      next = line.find(',', pos);
      if (next == std::string_view::npos) next = line.size();
      text.push_back(line.substr(pos, next - pos));
    }
    if (next >= line.size()) break;
    pos = next + 1;
  }
  // The quoted fields' text is all in place now: their views cannot move any more.
  std::size_t start = 0;
  for (const auto& [field, end] : quoted_) {
    text[field] = std::string_view(unquoted_).substr(start, end - start);
    start = end;
  }
}

void append_csv_field(std::string& out, std::string_view field) {
  bool plain = field.empty() || (!is_blank(field.front()) && !is_blank(field.back()));
  for (std::size_t i = 0; plain && i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    plain = c >= 0x20 && c < 0x7F && c != ',' && c != '"';
  }
  if (plain) {
    out += field;
    return;
  }
  const std::string shown = common::shown_text(field);
  // Judged on the escaped text, because that is what a reader of the row will see.
  const bool quote = !shown.empty() && (is_blank(shown.front()) || is_blank(shown.back()) ||
                                        shown.find_first_of(",\"") != std::string::npos);
  if (!quote) {
    out += shown;
    return;
  }
  out += '"';
  for (const char c : shown) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace query
