// Golden-text views of the kit's screen.
#include "tests/support/screen_text.h"

#include <algorithm>

#include "kit/cp437.h"

namespace test {

std::string row_text(const kit::Screen& screen, int row, int col, int length) {
  std::string out;
  for (int c = col; c < std::min(col + length, kit::Screen::cols); ++c) {
    const std::uint8_t ch = screen.at(row, c).ch;
    kit::append_utf8(out, ch == 0 ? U' ' : kit::cp437_unicode[ch]);
  }
  return out;
}

std::string screen_text(const kit::Screen& screen, Area area) {
  std::string out;
  for (int row = area.top; row <= area.bottom; ++row) {
    std::string line = row_text(screen, row, area.left, area.right - area.left + 1);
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
  for (auto& cell : screen.cells) cell = {' ', attr};
  int row = 0, col = 0;
  for (std::size_t i = 0; i < text.size() && row < kit::Screen::rows;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead == '\n') {
      ++row;
      col = 0;
      ++i;
      continue;
    }
    // Decode one UTF-8 sequence.
    char32_t cp = lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra) cp = lead & (0x3F >> extra);
    ++i;
    for (; extra > 0 && i < text.size(); --extra, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    const int byte = kit::cp437_from_unicode(cp);
    if (col < kit::Screen::cols) screen.at(row, col).ch = static_cast<std::uint8_t>(byte < 0 ? '?' : byte);
    ++col;
  }
  return screen;
}

}  // namespace test
