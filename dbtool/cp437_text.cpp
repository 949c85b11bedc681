// Text between UTF-8 and the CP437 bytes of a prefix database.
#include "dbtool/cp437_text.h"

#include <cstdio>

#include "common/cp437.h"
#include "common/shown_text.h"
#include "common/utf8.h"

namespace dbtool {

namespace {

// Turns UTF-8 into code page 437 bytes and, when that fails, words the reason by the kind of
// failure. code_point_name gives the U+ form for messages that name a character.
std::string code_point_name(char32_t cp) {
  // The longest name, U+ with eight hex digits and the closing zero, takes 11 bytes.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

}  // namespace

Cp437Text utf8_to_cp437(std::string_view utf8) {
  common::Cp437Conversion converted = common::utf8_to_cp437_exact(utf8);
  Cp437Text result{std::move(converted.bytes), {}};
  if (converted.complete) return result;
  // Incomplete with no unmapped character means the bytes themselves could not be decoded.
  if (!converted.unmapped) {
    result.error = "text is not valid UTF-8";
  } else if (const char32_t cp = *converted.unmapped; cp < 0x20 || cp == 0x7F) {
    result.error = "control character " + code_point_name(cp);
  } else {
    std::string shown;
    common::append_utf8(shown, cp);
    result.error = "character \"" + common::shown_text(shown) + "\" (" + code_point_name(cp) +
                   ") has no code page 437 form";
  }
  return result;
}

}  // namespace dbtool
