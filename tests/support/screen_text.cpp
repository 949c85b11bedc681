// Golden-text views of the kit's screen.
#include "tests/support/screen_text.h"

#include <algorithm>
#include <string_view>

#include "common/cp437.h"
#include "common/utf8.h"

namespace test {

// Stops at the screen's right edge when `length` reaches past it. A cell may become several bytes
// of UTF-8, so the result's size is no count of columns.
std::string row_text(const kit::Screen& screen, int row, int col, int length) {
  std::string out;
  for (int c = col; c < std::min(col + length, kit::Screen::cols); ++c) {
    const std::uint8_t ch = screen.at(row, c).ch;
    common::append_utf8(out, common::cp437_glyph(ch));
  }
  return out;
}

std::string screen_text(const kit::Screen& screen, Area area) {
  std::string out;
  for (int row = area.top; row <= area.bottom; ++row) {
    std::string line = row_text(screen, row, area.left, area.right - area.left + 1);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

std::string attr_map(const kit::Screen& screen, const Legend& legend, Area area) {
  std::string out;
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int col = area.left; col <= area.right; ++col) {
      auto it = legend.find(screen.at(row, col).attr);
      out += it == legend.end() ? '?' : it->second;
    }
    out += '\n';
  }
  return out;
}

kit::Screen screen_from_text(const std::string& text, std::uint8_t attr) {
  kit::Screen screen;
  // Short lines and absent rows keep these blanks.
  for (auto& cell : screen.cells) cell = {' ', attr};
  std::string_view rest = text;
  for (int row = 0; row < kit::Screen::rows && !rest.empty(); ++row) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    // Converted before columns are counted, so that each byte fills one cell.
    const std::string line = common::utf8_to_cp437(rest.substr(0, end), '?');
    for (int col = 0; col < std::min(static_cast<int>(line.size()), kit::Screen::cols); ++col)
      screen.at(row, col).ch = static_cast<std::uint8_t>(line[static_cast<std::size_t>(col)]);
    // A last line without a newline has end == rest.size(); the min keeps end + 1 from running
    // past the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return screen;
}

}  // namespace test
