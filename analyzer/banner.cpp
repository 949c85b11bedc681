// The splash banner: TARIVON in nine rows of double-line box characters.
#include <cstdint>

#include "analyzer/screens.h"
#include "common/cp437.h"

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

}  // namespace

const std::array<std::string, banner_rows>& banner() {
  static const std::array<std::string, banner_rows> rows = [] {
    std::array<std::string, banner_rows> r;
    for (int i = 0; i < banner_rows; ++i)
      r[static_cast<std::size_t>(i)] = common::utf8_to_cp437(banner_art[static_cast<std::size_t>(i)], '?');
    return r;
  }();
  return rows;
}

}  // namespace analyzer
