// The splash banner: TARIVON in nine rows of double-line box characters.
#include <cstdint>
#include <optional>

#include "analyzer/screens.h"
#include "common/cp437.h"
#include "common/utf8.h"

namespace analyzer {

namespace {

// Drawn in Unicode for the reader.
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

// Each row's CP437 bytes, converted as the program compiles: converting them at each start cost a
// tenth of the work before the first screen. A character code page 437 lacks does not compile.
struct BannerRow {
  std::array<char, banner_art[0].size()> bytes{};  // room enough: no character is less than a byte
  std::size_t size = 0;
};
constexpr auto banner_cp437 = [] {
  std::array<BannerRow, banner_rows> rows{};
  for (std::size_t r = 0; r < banner_rows; ++r) {
    std::size_t pos = 0;
    while (const std::optional<char32_t> cp = common::next_code_point(banner_art[r], pos)) {
      const int byte = common::cp437_from_unicode(*cp);
      if (byte < 0) throw "a banner character without a CP437 byte";
      rows[r].bytes[rows[r].size++] = static_cast<char>(byte);
    }
  }
  return rows;
}();

}  // namespace

const std::array<std::string, banner_rows>& banner() {
  static const std::array<std::string, banner_rows> rows = [] {
    std::array<std::string, banner_rows> r;
    for (std::size_t i = 0; i < banner_rows; ++i)
      r[i].assign(banner_cp437[i].bytes.data(), banner_cp437[i].size);
    return r;
  }();
  return rows;
}

}  // namespace analyzer
