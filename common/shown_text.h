// Text from outside (file names, arguments, CSV fields) made safe to put in a message: no byte of it
// can move the cursor, ring the bell or start a terminal command.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The code point of the UTF-8 sequence starting at `pos`, strictly decoded (no overlong forms, no
// surrogates, nothing past U+10FFFF); `pos` moves behind it. Nothing, and `pos` unmoved, for
// bytes that are not UTF-8.
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& pos);

// `text` as it is, except each control character (U+0000-U+001F, U+007F-U+009F) and each byte
// that is not part of a UTF-8 character, written as \xNN per byte.
std::string shown_text(std::string_view text);

}  // namespace common
