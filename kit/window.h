// Internal to the kit: one window and the helpers that the window, text and field code share.
// Programs hold windows by their handles only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/kit.h"

namespace kit::detail {

struct Rect {
  int top = 0, left = 0, bottom = -1, right = -1;  // inclusive; empty when bottom < top
  bool empty() const { return bottom < top || right < left; }
  bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

Rect unite(const Rect& a, const Rect& b);
Rect clip_to_screen(const Rect& r);

// A window keeps its own image, border included, whether it is shown or hidden; the screen is
// composed from the background and the shown windows, bottom first, so no window ever needs
// to remember what lay under it.
struct Window {
  Handle handle = 0;
  Rect outer;
  int style = 2;
  std::uint8_t border_attr = 0x07;
  std::uint8_t text_attr = 0x07;  // the interior attribute: blanks and formatted print
  bool shown = true;
  bool has_shadow = false;
  std::uint8_t shadow_attr = 0x08;
  int cursor_row = 0, cursor_col = 0;  // the window cursor, interior coordinates
  std::vector<Cell> image;             // outer rectangle, row after row
  std::size_t bytes = 0;               // charged against the kit's memory limit

  int rows() const { return outer.bottom - outer.top + 1; }
  int cols() const { return outer.right - outer.left + 1; }
  bool bordered() const { return style != 0; }
  Rect interior() const;
  int interior_rows() const { return bordered() ? rows() - 2 : rows(); }
  int interior_cols() const { return bordered() ? cols() - 2 : cols(); }
  Rect shadow_area() const;       // the right columns and the row below; empty without a shadow
  Cell& cell(int row, int col) {  // screen coordinates inside outer
    return image[static_cast<std::size_t>((row - outer.top) * cols() + (col - outer.left))];
  }
};

Window* find_window(Kit& kit, Handle h);
Window* active(Kit& kit);  // the uppermost shown window, or nullptr
const Window* active(const Kit& kit);

// Recompose these screen cells from the background and the shown windows.
void recompose(Kit& kit, const Rect& r);
// Rebuild the whole screen.
void recompose_all(Kit& kit);
// The cells a window takes on the screen, its shadow included.
Rect footprint(const Window& w);

// Write into a window's interior (interior coordinates, already checked) and show it on the screen.
void put_interior(Kit& kit, Window& w, int row, int col, Cell cell);
// The screen cursor follows the active window's cursor.
void sync_cursor(Kit& kit);

// Draw border style `style` around the image in the border attribute.
void draw_border(Window& w);

}  // namespace kit::detail
