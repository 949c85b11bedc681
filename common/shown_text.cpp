// Text from outside made safe to put in a message.
#include "common/shown_text.h"

#include <cstdio>
#include <optional>

#include "common/cp437.h"
#include "common/utf8.h"

namespace common {

namespace {

void append_escaped(std::string& out, std::string_view bytes) {
  for (const unsigned char c : bytes) {
    // The escape and its ending NUL take five of the eight bytes; c is unsigned, so 9B prints as
    // two digits, not sign-extended to FFFFFF9B.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  }
}

}  // namespace

std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const std::optional<char32_t> cp = next_code_point(text, pos);
    if (!cp) {
      // A failed decode leaves pos unmoved, so one byte is escaped and stepped over here, or the
      // loop would never end; E2 82 41 gives \xE2\x82A.
      append_escaped(out, text.substr(pos, 1));
      ++pos;
    } else if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) {
      // U+009B arrives as C2 9B, and both bytes are escaped.
      append_escaped(out, text.substr(start, pos - start));
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::string shown_bytes(std::string_view cp437) {
  std::string out;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    // Where char is signed, bytes from 0x80 would be negative and be escaped as control bytes.
    const auto c = static_cast<unsigned char>(cp437[i]);
    if (c < 0x20 || c == 0x7F) {
      append_escaped(out, cp437.substr(i, 1));
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      append_utf8(out, cp437_unicode[c]);
    }
  }
  return out;
}

}  // namespace common
