// Whole texts between CP437 and UTF-8.
#include "common/cp437.h"

#include <algorithm>
#include <utility>

#include "common/utf8.h"

namespace common {

namespace {

// One loop for both conversions: without a replacement the first failure ends it.
Cp437Conversion convert(std::string_view utf8, std::optional<char> replacement) {
  Cp437Conversion result;
  result.bytes.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> cp = next_code_point(utf8, pos);
    const int b = cp ? cp437_from_unicode(*cp) : -1;
    if (b >= 0) {
      result.bytes += static_cast<char>(b);
      continue;
    }
    if (!replacement) {
      result.complete = false;
      result.unmapped = cp;
      break;
    }
    result.bytes += *replacement;
    if (!cp) ++pos;  // a byte that is no UTF-8 is replaced on its own
  }
  return result;
}

}  // namespace

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) append_utf8(out, cp437_glyph(c));
  return out;
}

std::string utf8_to_cp437(std::string_view utf8, char replacement) {
  return convert(utf8, replacement).bytes;
}

Cp437Conversion utf8_to_cp437_exact(std::string_view utf8) {
  return convert(utf8, std::nullopt);
}

}  // namespace common
