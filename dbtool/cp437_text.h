// Text between UTF-8 (CSV files, messages) and the CP437 bytes of a prefix database.
#pragma once

#include <string>
#include <string_view>

namespace dbtool {

// The CP437 bytes of UTF-8 text, or, in `error`, why there are none: bytes that are not UTF-8, or a
// character code page 437 has no byte for. Control characters (U+0000-U+001F, U+007F) have none.
struct Cp437Text {
  std::string bytes;
  std::string error;  // empty when the conversion succeeded
};
Cp437Text utf8_to_cp437(std::string_view utf8);

}  // namespace dbtool
