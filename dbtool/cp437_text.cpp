// Text between UTF-8 and the CP437 bytes of a prefix database.
#include "dbtool/cp437_text.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "kit/cp437.h"

namespace dbtool {

namespace {

// The code point starting at `pos`, strictly decoded (no overlong forms, no surrogates, nothing past
// U+10FFFF); `pos` moves behind it. Nothing for bytes that are not UTF-8.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  int extra;
  char32_t cp;
  char32_t min;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() - pos <= static_cast<std::size_t>(extra)) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char c = byte(pos + static_cast<std::size_t>(i));
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += static_cast<std::size_t>(extra) + 1;
  return cp;
}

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
    const std::optional<char32_t> cp = next_code_point(utf8, pos);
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
      result.error = "character \"" + shown + "\" (" + code_point_name(*cp) + ") has no code page 437 form";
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

std::string field_text(std::string_view field) {
  field = field.substr(0, field.find('\0'));
  const std::size_t end = field.find_last_not_of(" \t\n\r\v\f");
  return kit::cp437_to_utf8(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace dbtool
