// Text between UTF-8 and the CP437 bytes of a prefix database.
#include "dbtool/cp437_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "common/shown_text.h"
#include "kit/cp437.h"

namespace dbtool {

namespace {

std::string code_point_name(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

}  // namespace

Cp437Text utf8_to_cp437(std::string_view utf8) {
  Cp437Text result;
  result.bytes.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::optional<char32_t> cp = common::next_code_point(utf8, pos);
    if (!cp) {
      result.error = "text is not valid UTF-8";
      return result;
    }
    if (*cp < 0x20 || *cp == 0x7F) {
      result.error = "control character " + code_point_name(*cp);
      return result;
    }
    // Below 0x80 the CP437 byte is the character itself.
    const int b = *cp < 0x80 ? static_cast<int>(*cp) : kit::cp437_from_unicode(*cp);
    if (b < 0) {
      std::string shown;
      kit::append_utf8(shown, *cp);
      result.error = "character \"" + common::shown_text(shown) + "\" (" + code_point_name(*cp) +
                     ") has no code page 437 form";
      return result;
    }
    result.bytes.push_back(static_cast<char>(b));
  }
  return result;
}

std::string shown_bytes(std::string_view cp437) {
  std::string out;
  for (const unsigned char c : cp437) {
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      kit::append_utf8(out, kit::cp437_unicode[c]);
    }
  }
  return out;
}

}  // namespace dbtool
