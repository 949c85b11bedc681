// The splash banner: TARIVON in nine rows of double-line box characters.
#include <cstdint>

#include "analyzer/screens.h"
#include "kit/cp437.h"

namespace analyzer {

namespace {

// Drawn in Unicode for the reader; turned into CP437 once.
constexpr std::array<std::string_view, banner_rows> banner_art = {
    "╔═════════╗ ╔═════════╗ ╔═════════╗ ╔════╗ ╔╗       ╔╗ ╔═════════╗ ╔╗        ╔╗",
    "╚═══╗╔════╝ ║║       ║║ ║║       ║║ ╚═╗╔═╝ ║║       ║║ ║║       ║║ ║╚╗       ║║",
    "    ║║      ║║       ║║ ║║       ║║   ║║   ║║       ║║ ║║       ║║ ║║╚╗      ║║",
    "    ║║      ║║       ║║ ║║       ║║   ║║   ║║       ║║ ║║       ║║ ║║ ╚╗     ║║",
    "    ║║      ╠═════════╣ ╠═════╦═══╝   ║║   ╚╗       ╔╝ ║║       ║║ ║║  ╚╗    ║║",
    "    ║║      ║║       ║║ ║║    ╚╗      ║║    ╚╗     ╔╝  ║║       ║║ ║║   ╚╗   ║║",
    "    ║║      ║║       ║║ ║║     ╚╗     ║║     ╚╗   ╔╝   ║║       ║║ ║║    ╚╗  ║║",
    "    ║║      ║║       ║║ ║║      ╚╗  ╔═╝╚═╗    ╚╗ ╔╝    ║║       ║║ ║║     ╚╗ ║║",
    "    ╚╝      ╚╝       ╚╝ ╚╝       ╚╝ ╚════╝     ╚═╝     ╚═════════╝ ╚╝      ╚══╝",
};

// Only the three-byte UTF-8 sequences of the box characters and plain blanks occur above.
std::string to_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xE0) {
      cp = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6 |
           (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      len = 3;
    }
    const int c = kit::cp437_from_unicode(cp);
    out += static_cast<char>(c < 0 ? '?' : c);
    i += len;
  }
  return out;
}

}  // namespace

const std::array<std::string, banner_rows>& banner() {
  static const std::array<std::string, banner_rows> rows = [] {
    std::array<std::string, banner_rows> r;
    for (int i = 0; i < banner_rows; ++i)
      r[static_cast<std::size_t>(i)] = to_cp437(banner_art[static_cast<std::size_t>(i)]);
    return r;
  }();
  return rows;
}

}  // namespace analyzer
