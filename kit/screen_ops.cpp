// The whole screen: start-up, options, monochrome mapping, save and restore, direct drawing, cursor.
#include <algorithm>

#include "kit/kit.h"
#include "kit/window.h"

namespace kit {

using namespace detail;

namespace {

// Direct screen writes land on the background and show at once, over any window; the next
// recomposition of those cells puts the windows back over them.
void put_direct(Kit& kit, int index, Cell cell) {
  kit.background.cells[static_cast<std::size_t>(index)] = cell;
  kit.screen.cells[static_cast<std::size_t>(index)] = cell;
}

}  // namespace

void init_screen(Kit& kit) {
  Screen start;
  kit.platform.startup_screen(start);
  kit.screen = start;
  kit.background = start;
  kit.mono = kit.platform.monochrome();
  kit.cga_snow = false;
  kit.error = err_none;
}

int set_screen_option(Kit& kit, int option) {
  switch (option) {
    case option_cga_snow:  // snow avoidance exists only for a CGA, and no display here is one
      return kit.error = err_option;
    case option_monochrome:
      kit.mono = true;
      return kit.error = err_none;
    default:
      return kit.error = err_option;
  }
}

std::uint8_t mono_attr(std::uint8_t attr) {
  const std::uint8_t blink = attr & 0x80;
  const unsigned background = (attr >> 4) & 0x07;
  if (background == 2 || background == 3 || background == 6 || background == 7)
    return static_cast<std::uint8_t>(blink | 0x70);
  const std::uint8_t intensity = (attr & 0x0F) == 0x08 ? 0 : (attr & 0x08);
  return static_cast<std::uint8_t>(blink | intensity | 0x07);
}

std::uint8_t map_attr(const Kit& kit, std::uint8_t attr) {
  return kit.mono ? mono_attr(attr) : attr;
}

std::unique_ptr<SavedScreen> save_screen(Kit& kit) {
  if (!reserve(kit, saved_screen_bytes)) return nullptr;
  auto saved = std::make_unique<SavedScreen>();
  saved->cells.assign(kit.screen.cells.begin(), kit.screen.cells.end());
  saved->bytes = saved_screen_bytes;
  kit.error = err_none;
  return saved;
}

void restore_screen(Kit& kit, std::unique_ptr<SavedScreen> saved) {
  if (!saved) return;
  const std::size_t n = std::min(saved->cells.size(), kit.screen.cells.size());
  for (std::size_t i = 0; i < n; ++i) put_direct(kit, static_cast<int>(i), saved->cells[i]);
  release(kit, saved->bytes);
  kit.error = err_none;
}

std::uint8_t attr_under_cursor(const Kit& kit) {
  const Screen& s = kit.screen;
  if (!Screen::contains(s.cursor_row, s.cursor_col)) return 0x07;
  return s.at(s.cursor_row, s.cursor_col).attr;
}

void clear_screen(Kit& kit, std::uint8_t attr) {
  const Cell blank{' ', map_attr(kit, attr)};
  for (int i = 0; i < Screen::rows * Screen::cols; ++i) put_direct(kit, i, blank);
  kit.screen.cursor_row = kit.screen.cursor_col = 0;
  kit.error = err_none;
}

void fill_rect(Kit& kit, int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  const Rect r = clip_to_screen({top, left, bottom, right});
  const Cell cell{ch, map_attr(kit, attr)};
  for (int row = r.top; row <= r.bottom; ++row)
    for (int col = r.left; col <= r.right; ++col) put_direct(kit, row * Screen::cols + col, cell);
  kit.error = err_none;
}

void print_at(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text) {
  if (!Screen::contains(row, col)) {
    kit.error = err_coordinates;
    return;
  }
  // Like video memory, a text runs on into the next row; it stops at the end of the screen.
  const std::uint8_t a = map_attr(kit, attr);
  const int start = row * Screen::cols + col;
  const int end = std::min(start + static_cast<int>(text.size()), Screen::rows * Screen::cols);
  for (int i = start; i < end; ++i)
    put_direct(kit, i, {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i - start)]), a});
  kit.error = end - start < static_cast<int>(text.size()) ? err_too_long : err_none;
}

void place_cursor(Kit& kit, int row, int col) {
  if (!Screen::contains(row, col)) {
    kit.error = err_coordinates;
    return;
  }
  kit.screen.cursor_row = row;
  kit.screen.cursor_col = col;
  kit.error = err_none;
}

// The shape stays in cursor_shape while the cursor is hidden, which is how showing it brings
// back the shape it had.
void hide_cursor(Kit& kit) {
  kit.screen.cursor_visible = false;
}
void show_cursor(Kit& kit) {
  kit.screen.cursor_visible = true;
}
void set_cursor_shape(Kit& kit, CursorShape shape) {
  kit.screen.cursor_shape = shape;
}

void present(Kit& kit) {
  kit.platform.present(kit.screen);
}

void present_frame(Kit& kit) {
  present(kit);
  kit.platform.frame_pause();
}

}  // namespace kit
