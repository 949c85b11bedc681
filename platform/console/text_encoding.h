// What the console's text is on the terminal side: UTF-8 or the bytes as they stand.
#pragma once

#include <string>
#include <string_view>

namespace console {

// Whether the locale named by LC_ALL, LC_CTYPE or LANG (the first one set) speaks UTF-8.
// No locale, C or POSIX counts as UTF-8: terminals of today are, and CP437 bytes are not ASCII either.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);
bool locale_is_utf8();  // from the environment

// CP437 text as it goes to the terminal. Bell, backspace, tab, line feed and carriage return stay
// controls (but in `data`, where no byte may act on the terminal); under UTF-8 every other byte
// becomes the glyph the PC showed for it, and otherwise the bytes stand as they are but for
// controls a terminal would act on, which become '?'.
std::string terminal_text(std::string_view cp437, bool utf8, bool data = false);

}  // namespace console
