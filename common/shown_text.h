// Text from outside (file names, arguments, CSV fields, database bytes) made safe to put in a message:
// no byte of it can move the cursor, ring the bell or start a terminal command.
#pragma once

#include <string>
#include <string_view>

namespace common {

// `text` as it is, except each control character (U+0000-U+001F, U+007F-U+009F) and each byte
// that is not part of a UTF-8 character, written as \xNN per byte.
std::string shown_text(std::string_view text);

// Database bytes for a message: printable ASCII as it is, bytes from 0x80 as the UTF-8 of their
// CP437 glyph, control bytes as \xNN, so a message never carries a control byte to the terminal.
std::string shown_bytes(std::string_view cp437);

}  // namespace common
