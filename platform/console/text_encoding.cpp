// The console's output encoding, decided from the locale.
#include "platform/console/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/cp437.h"
#include "common/utf8.h"

namespace console {

namespace {

bool is_control_kept(unsigned char c) {
  return c == 7 || c == 8 || c == 9 || c == 10 || c == 13;
}

bool names_utf8(std::string_view locale) {
  std::string lower(locale);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v == nullptr || *v == '\0') continue;
    std::string_view name(v);
    if (name == "C" || name == "POSIX") return true;
    return names_utf8(name);
  }
  return true;
}

bool locale_is_utf8() {
  return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::string terminal_text(std::string_view cp437, bool utf8, bool data) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char c : cp437) {
    if ((is_control_kept(c) && !data) || (c >= 0x20 && c < 0x7F)) {
      out += static_cast<char>(c);
    } else if (utf8) {
      common::append_utf8(out, common::cp437_glyph(c));
    } else {
      out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace console
