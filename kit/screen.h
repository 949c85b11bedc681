// The 80 x 25 text screen: a CP437 character and a PC attribute per cell, and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace kit {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { normal, insert };

struct Screen {
  static constexpr int rows = 25;
  static constexpr int cols = 80;

  std::array<Cell, rows * cols> cells{};
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = true;
  CursorShape cursor_shape = CursorShape::normal;

  Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * cols + col)]; }
  const Cell& at(int row, int col) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
  static constexpr bool contains(int row, int col) {
    return row >= 0 && row < rows && col >= 0 && col < cols;
  }
};

}  // namespace kit
