// The console's output encoding, decided from the locale.
#include "platform/console/text_encoding.h"

#include "common/cp437.h"
#include "common/utf8.h"

namespace console {

namespace {

// Escape (27) is not among them, so text cannot start an escape sequence even outside `data`.
bool is_control_kept(unsigned char c) {
  return c == 7 || c == 8 || c == 9 || c == 10 || c == 13;
}

}  // namespace

std::string terminal_text(std::string_view cp437, const tty::Charset& set, bool data) {
  if (set.utf8) return terminal_text(cp437, true, data);
  // This pass settles the controls and keeps one byte per character, so the loop can convert the
  // high bytes in place.
  std::string out = terminal_text(cp437, false, data);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) c = set.from_cp437[byte] != 0 ? static_cast<char>(set.from_cp437[byte]) : '?';
  }
  return out;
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
      // Without UTF-8, 0x1B becomes '?' and 0x82 stays 0x82; a tab gets here only in `data` and
      // becomes '?' too.
      out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace console
