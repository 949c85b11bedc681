// UTF-8: the one decoder (strict) and encoder that every reader and writer of text uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// The number of bytes of the UTF-8 character that starts with `lead`: 1 to 4, or 0 for a byte no
// character starts with (a continuation byte; C0 and C1, which could only start overlong forms; F5-FF).
int utf8_length(unsigned char lead);

// The code point of the UTF-8 sequence starting at `pos`, strictly decoded: no overlong form, no
// surrogate, nothing past U+10FFFF, no sequence cut short by the end of `s`; `pos` moves behind it.
// Nothing, and `pos` unmoved, for bytes that are not UTF-8 or when `pos` is at the end. No byte
// outside `s` is read.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of `code_point` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace common
