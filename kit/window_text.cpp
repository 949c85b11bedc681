// Writing in a window: title, shadow, clearing, the window cursor, and the three kinds of print.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "kit/window.h"

namespace kit {

using namespace detail;

namespace {

// Sets the kit's error code to the outcome and gives it.
int report(Kit& kit, int code) {
  return kit.error = code;
}

// Rows are copied from the top down, so each is read before it is overwritten. With a single
// interior row nothing is copied and that row is just blanked. The screen is repainted once at the
// end, not per cell.
void scroll_up(Kit& kit, Window& w) {
  const int rows = w.interior_rows(), cols = w.interior_cols();
  const Rect in = w.interior();
  for (int row = in.top; row < in.top + rows - 1; ++row)
    for (int col = in.left; col < in.left + cols; ++col) w.cell(row, col) = w.cell(row + 1, col);
  for (int col = in.left; col < in.left + cols; ++col) w.cell(in.bottom, col) = {' ', w.text_attr};
  if (w.shown) recompose(kit, in);
}

// After the last column the cursor moves on at once, as the PC's teletype output does: a text that
// exactly fills a row leaves the cursor at the start of the next one.
void advance_row(Kit& kit, Window& w) {
  w.cursor_col = 0;
  if (w.cursor_row + 1 < w.interior_rows())
    ++w.cursor_row;
  else
    scroll_up(kit, w);
}

}  // namespace

// A title that does not fit its placement falls back to the left end of the top edge, and one
// longer than the edge is cut and reported as err_too_long.
int set_title(Kit& kit, std::string_view text, int placement, std::uint8_t attr) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  if (!w->bordered()) return report(kit, err_box_type);  // no border line to carry it
  // Redraw the border so that an earlier title goes.
  draw_border(*w);
  const Rect& o = w->outer;
  // Corners are excluded. For left 10 and right 29, first is 11 and width is 18; a centred title
  // of 5 starts at 11 + 9 - 2 = 18. Asking for two spare columns when centring leaves a piece of
  // border line on both sides.
  const int first = o.left + 1;
  const int width = o.right - o.left - 1;
  const int length = static_cast<int>(text.size());
  int start = first;
  if (placement == title_centre && width - 2 >= length)
    start = first + width / 2 - length / 2;
  else if (placement == title_right && width >= length)
    start = first + width - length;
  const std::uint8_t a = map_attr(kit, attr);
  const int shown = std::min(length, width);
  for (int i = 0; i < shown && start + i < o.right; ++i)
    w->cell(o.top, start + i) = {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), a};
  if (w->shown) recompose(kit, {o.top, o.left, o.top, o.right});
  return report(kit, length > width ? err_too_long : err_none);
}

int add_shadow(Kit& kit, std::uint8_t attr) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  w->has_shadow = true;
  // The blink bit is dropped because recompose takes blink from the cell under the shadow.
  w->shadow_attr = static_cast<std::uint8_t>(map_attr(kit, attr) & 0x7F);
  recompose(kit, footprint(*w));
  return report(kit, err_none);
}

// The attribute is used for these blanks only. text_attr is unchanged, so later scrolling,
// clear_to_eol and write_window still use the window's own attribute.
int clear_window(Kit& kit, std::uint8_t attr) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  const Rect in = w->interior();
  const Cell blank{' ', map_attr(kit, attr)};
  for (int row = in.top; row <= in.bottom; ++row)
    for (int col = in.left; col <= in.right; ++col) w->cell(row, col) = blank;
  recompose(kit, in);
  w->cursor_row = w->cursor_col = 0;
  sync_cursor(kit);
  return report(kit, err_none);
}

// The window cursor does not move.
int clear_to_eol(Kit& kit) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  for (int col = w->cursor_col; col < w->interior_cols(); ++col)
    put_interior(kit, *w, w->cursor_row, col, {' ', w->text_attr});
  return report(kit, err_none);
}

int set_window_cursor(Kit& kit, int row, int col) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  if (row < 0 || col < 0 || row >= w->interior_rows() || col >= w->interior_cols())
    return report(kit, err_coordinates);
  w->cursor_row = row;
  w->cursor_col = col;
  sync_cursor(kit);
  return report(kit, err_none);
}

// The window cursor is neither used nor moved, and control characters are stored as ordinary
// cells. Text is cut at the right edge, not wrapped: with 20 interior columns, 8 characters from
// column 15 print 5 and give err_too_long.
int print_window(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  if (row < 0 || col < 0 || row >= w->interior_rows() || col >= w->interior_cols())
    return report(kit, err_coordinates);
  const std::uint8_t a = map_attr(kit, attr);
  const int room = w->interior_cols() - col;
  const int length = static_cast<int>(text.size());
  for (int i = 0; i < std::min(room, length); ++i)
    put_interior(kit, *w, row, col + i, {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), a});
  return report(kit, length > room ? err_too_long : err_none);
}

// Unlike print_window, a text that is too long is refused before anything is written.
int print_centred(Kit& kit, int row, std::uint8_t attr, std::string_view text) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  if (row < 0 || row >= w->interior_rows()) return report(kit, err_coordinates);
  const int width = w->interior_cols();
  const int length = static_cast<int>(text.size());
  if (length > width) return report(kit, err_too_long);
  const std::uint8_t a = map_attr(kit, attr);
  // Both halves round down: width 20 and length 5 give 10 - 2 = 8, leaving 8 blank columns on the
  // left and 7 on the right.
  const int start = width / 2 - length / 2;
  for (int i = 0; i < length; ++i)
    put_interior(kit, *w, row, start + i, {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), a});
  return report(kit, err_none);
}

// Text wraps and scrolls at the window cursor. A newline also returns to column 0, and one that
// follows a text exactly filling a row leaves an empty row, because the wrap has already happened.
int write_window(Kit& kit, std::string_view text) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  // put_interior does no range check, so a window without interior cells has to be turned away
  // here.
  if (w->interior_rows() <= 0 || w->interior_cols() <= 0) return report(kit, err_coordinates);
  for (char ch : text) {
    if (ch == '\n') {
      advance_row(kit, *w);
    } else if (ch == '\r') {
      w->cursor_col = 0;
    } else {
      put_interior(kit, *w, w->cursor_row, w->cursor_col, {static_cast<std::uint8_t>(ch), w->text_attr});
      if (++w->cursor_col >= w->interior_cols()) advance_row(kit, *w);
    }
  }
  // The screen cursor is set once, after the whole text; until then only the window's own cursor
  // has moved.
  sync_cursor(kit);
  return report(kit, err_none);
}

int window_printf(Kit& kit, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring call uses up args, so the formatting call needs its own copy, which must be
  // ended on both ways out.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return report(kit, err_too_long);
  }
  // The extra byte is for the terminating null that vsnprintf writes; length does not count it, so
  // it is not printed.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, again);
  va_end(again);
  return write_window(kit, std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace kit
