// What the console's text is on the terminal side: UTF-8 or the bytes as they stand.
#pragma once

#include <string>
#include <string_view>

#include "platform/tty/charset.h"

namespace console {

// CP437 text as it goes to the terminal. Bell, backspace, tab, line feed and carriage return stay
// controls (but in `data`, where no byte may act on the terminal); under UTF-8 every other byte
// becomes the glyph the PC showed for it, and otherwise the bytes stand as they are but for
// controls a terminal would act on, which become '?'.
std::string terminal_text(std::string_view cp437, bool utf8, bool data = false);
// The same for a terminal of the character set `set`: a byte from 0x80 up becomes the set's
// character for it, or '?' where the set has none.
std::string terminal_text(std::string_view cp437, const tty::Charset& set, bool data = false);

}  // namespace console
