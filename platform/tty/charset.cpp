// Code page 437 against the locale's character set, one table each way, made once through iconv.
#include "platform/tty/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <string>

#include "common/cp437.h"
#include "common/utf8.h"

namespace tty {

namespace {

bool names_utf8(std::string_view codeset) {
  std::string lower;
  for (char c : codeset) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "utf-8" || lower == "utf8";
}

// The one byte that `utf8` converts to, or -1 (none, or more than one).
int convert_one(iconv_t to_set, const std::string& utf8) {
  std::string in = utf8;
  char out[8];
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out;
  std::size_t out_left = sizeof out;
  iconv(to_set, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  if (iconv(to_set, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return -1;
  if (out_at - out != 1) return -1;
  return static_cast<unsigned char>(out[0]);
}

}  // namespace

Charset charset_named(std::string_view codeset) {
  Charset set;
  if (codeset.empty() || names_utf8(codeset) || codeset == "ANSI_X3.4-1968") return set;
  const std::string name(codeset);
  iconv_t to_set = iconv_open(name.c_str(), "UTF-8");
  if (to_set == reinterpret_cast<iconv_t>(-1)) return set;
  set.utf8 = false;
  set.to_cp437.fill(-1);
  for (int b = 0x20; b < 0x7F; ++b) {
    set.from_cp437[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
    set.to_cp437[static_cast<std::size_t>(b)] = static_cast<short>(b);
  }
  for (int b = 1; b < 0x100; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;  // ASCII, above
    std::string utf8;
    common::append_utf8(utf8, common::cp437_glyph(static_cast<unsigned char>(b)));
    const int byte = convert_one(to_set, utf8);
    // A byte of the set's own controls would act on the terminal: no character.
    if (byte < 0xA0 && !(byte >= 0x20 && byte < 0x7F)) continue;
    set.from_cp437[static_cast<std::size_t>(b)] = static_cast<unsigned char>(byte);
    if (set.to_cp437[static_cast<std::size_t>(byte)] < 0)
      set.to_cp437[static_cast<std::size_t>(byte)] = static_cast<short>(b);
  }
  iconv_close(to_set);
  return set;
}

Charset locale_charset() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return {};  // a locale that is not there: as C
  return charset_named(nl_langinfo(CODESET));
}

}  // namespace tty
