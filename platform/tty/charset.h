// The terminal's character set, as the locale names it: UTF-8 (also with no locale, C or POSIX, as
// terminals of today are), or the locale's own single-byte set, such as ISO 8859-1, with the code
// page 437 characters it holds.
#pragma once

#include <array>
#include <string_view>

namespace tty {

struct Charset {
  bool utf8 = true;
  // Only where !utf8. For each CP437 byte, the set's byte for the same character, or 0 where the
  // set has none (ASCII maps to itself); and for each byte of the set, the CP437 byte of its
  // character, or -1.
  std::array<unsigned char, 256> from_cp437{};
  std::array<short, 256> to_cp437{};
};

// The set `codeset` names (as nl_langinfo(CODESET) gives it, "ISO-8859-1"), through iconv. UTF-8
// for "UTF-8" and for the C locale's "ANSI_X3.4-1968"; a set iconv does not know, or one of more
// than a byte a character, is taken for UTF-8 as well.
Charset charset_named(std::string_view codeset);

// The set of the locale the environment chooses (LC_ALL, LC_CTYPE, LANG); sets LC_CTYPE from it.
Charset locale_charset();

}  // namespace tty
