// UTF-8: the one decoder (strict) and encoder that every reader and writer of text uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The number of bytes of the UTF-8 character that starts with `lead`: 1 to 4, or 0 for a byte no
// character starts with (a continuation byte; C0 and C1, which could only start overlong forms; F5-FF).
constexpr int utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// The code point of the UTF-8 sequence starting at `pos`, strictly decoded: no overlong form, no
// surrogate, nothing past U+10FFFF, no sequence cut short by the end of `s`; `pos` moves behind it.
// Nothing, and `pos` unmoved, for bytes that are not UTF-8 or when `pos` is at the end. No byte
// outside `s` is read. Constant, so that a text in the source can be converted as it compiles.
constexpr std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(s[pos]);
  const int length = utf8_length(lead);
  if (length == 0 || s.size() - pos < static_cast<std::size_t>(length)) return std::nullopt;
  if (length == 1) {
    ++pos;
    return lead;
  }
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (c & 0x3F);
  }
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return cp;
}

// Appends the UTF-8 form of `code_point` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace common
