// The screen as text a test can compare with a golden literal: characters as Unicode, attributes as letters.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kit/screen.h"

namespace test {

struct Area {  // inclusive screen rows and columns
  int top = 0, left = 0, bottom = kit::Screen::rows - 1, right = kit::Screen::cols - 1;
};

// One line per row, each ended by '\n', CP437 shown as UTF-8; blanks at the end of a line are dropped.
std::string screen_text(const kit::Screen& screen, Area area = {});

// One letter per cell from the legend; an attribute the legend lacks shows as '?'. Lines keep their width.
using Legend = std::map<std::uint8_t, char>;
std::string attr_map(const kit::Screen& screen, const Legend& legend, Area area = {});

// The characters of one row from `col`, `length` cells, as UTF-8 (nothing dropped).
std::string row_text(const kit::Screen& screen, int row, int col = 0, int length = kit::Screen::cols);

// A screen filled from text lines (UTF-8 or ASCII; missing cells blank) in one attribute, for start-up
// screens.
kit::Screen screen_from_text(const std::string& text, std::uint8_t attr = 0x07);

}  // namespace test
