// The window stack: open, close, activate, hide, show, slide, and composing the screen from it.
#include "kit/window.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kit {

using namespace detail;

namespace {

// Corner and edge characters in CP437: top-left, horizontal, top-right, vertical, bottom-left, bottom-right.
struct BoxChars {
  // Initialisers for this struct are positional, so the member order must match the character
  // order in every row of box_styles.
  std::uint8_t tl, h, tr, v, bl, br;
};
constexpr std::array<BoxChars, 6> box_styles = {{
    {' ', ' ', ' ', ' ', ' ', ' '},        // 0: no border
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},  // 1: single lines
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},  // 2: single horizontal, double vertical
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},  // 3: double lines
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},  // 4: double horizontal, single vertical
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // 5: solid blocks
}};
// The style number is the index into the table and open_window takes the table's size as its upper
// bound, so a new style needs its row here and box_solid has to remain the highest number.
static_assert(box_styles.size() == box_solid + 1);

// Sets the kit's error code to the outcome and gives it.
int report(Kit& kit, int code) {
  return kit.error = code;
}

// The window must be in the stack, because the result of the search is erased without a check. Its
// bytes are given back before the erase, which destroys the window and leaves w dangling; callers
// that need its area take the footprint first.
void remove_from_stack(Kit& kit, Window* w) {
  auto it = std::find_if(kit.windows.begin(), kit.windows.end(), [w](const auto& p) { return p.get() == w; });
  release(kit, w->bytes);
  kit.windows.erase(it);
}

// The handle for a new window: the one after the last handed out, from 65535 back to 1, passing
// over every handle a window still has (shown or hidden). 0 when all 65535 are taken.
Handle take_free_handle(Kit& kit) {
  // One pass tries as many handles as exist, so a full table ends the loop instead of circling for
  // ever. With next_handle at 65535 and that handle held, the next try is 1, never 0.
  for (int tries = 0; tries < std::numeric_limits<Handle>::max(); ++tries) {
    const Handle h = kit.next_handle;
    kit.next_handle = h == std::numeric_limits<Handle>::max() ? 1 : static_cast<Handle>(h + 1);
    if (!find_window(kit, h)) return h;
  }
  return 0;
}

// Rotating by one lifts the window to the end and keeps the order of the others: A B C D with B
// chosen becomes A C D B. The window must be in the stack, or it + 1 would run past the end.
void move_to_top(Kit& kit, Window* w) {
  auto it = std::find_if(kit.windows.begin(), kit.windows.end(), [w](const auto& p) { return p.get() == w; });
  std::rotate(it, it + 1, kit.windows.end());
}

}  // namespace

namespace detail {

// An empty rectangle has to be skipped, not merged: the default {0, 0, -1, -1} joined with {5, 10,
// 10, 30} by plain minimum and maximum would give {0, 0, 10, 30}.
Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

// A rectangle wholly off the screen comes out empty: for {25, 12, 25, 32} the bottom is cut to 24,
// which is less than top, and loops over it do nothing.
Rect clip_to_screen(const Rect& r) {
  return {std::max(r.top, 0), std::max(r.left, 0), std::min(r.bottom, Screen::rows - 1),
          std::min(r.right, Screen::cols - 1)};
}

// The smallest bordered window, 2 x 2, gives an empty rectangle here, so callers cannot count on a
// first interior cell.
Rect Window::interior() const {
  if (!bordered()) return outer;
  return {outer.top + 1, outer.left + 1, outer.bottom - 1, outer.right - 1};
}

// This is the outer rectangle moved one row down and two columns right, overlap included;
// recompose leaves out the part under the window. For {5, 10, 10, 30} it is {6, 12, 11, 32}, and
// it may reach beyond the screen.
Rect Window::shadow_area() const {
  if (!has_shadow) return {};
  return {outer.top + 1, outer.left + 2, outer.bottom + 1, outer.right + 2};
}

Rect footprint(const Window& w) {
  return unite(w.outer, w.shadow_area());
}

// Hidden windows are found too; callers that need a visible one must test shown themselves.
Window* find_window(Kit& kit, Handle h) {
  if (h == 0) return nullptr;
  for (auto& w : kit.windows)
    if (w->handle == h) return w.get();
  return nullptr;
}

// The back of the vector is the top of the stack. Hidden windows keep their place in it, so the
// search has to step over them.
const Window* active(const Kit& kit) {
  for (auto it = kit.windows.rbegin(); it != kit.windows.rend(); ++it)
    if ((*it)->shown) return it->get();
  return nullptr;
}

Window* active(Kit& kit) {
  return const_cast<Window*>(active(static_cast<const Kit&>(kit)));
}

// Painting runs from the bottom up: background, then for each shown window its shadow followed by
// its image. The vector order therefore decides what covers what. The area may be empty or reach
// off the screen, as it is clipped first.
void recompose(Kit& kit, const Rect& area) {
  const Rect r = clip_to_screen(area);
  if (r.empty()) return;
  const auto width = static_cast<std::size_t>(r.right - r.left + 1);
  for (int row = r.top; row <= r.bottom; ++row)
    std::copy_n(&kit.background.at(row, r.left), width, &kit.screen.at(row, r.left));
  for (const auto& p : kit.windows) {
    Window& w = *p;
    if (!w.shown) continue;
    const Rect shadow = w.shadow_area();
    if (!shadow.empty()) {
      // The shadow falls on what lies below: characters stay, the attribute darkens, blink stays.
      for (int row = std::max(r.top, shadow.top); row <= std::min(r.bottom, shadow.bottom); ++row)
        for (int col = std::max(r.left, shadow.left); col <= std::min(r.right, shadow.right); ++col) {
          // Of the shadow of a window at {5, 10, 10, 30}, columns 31 to 32 and row 11 remain after
          // this test.
          if (w.outer.contains(row, col)) continue;
          const bool right_band = col > w.outer.right;
          const bool bottom_band = row > w.outer.bottom;
          if (!right_band && !bottom_band) continue;
          Cell& c = kit.screen.at(row, col);
          // Only bit 7 of the old attribute survives: shadow_attr 0x08 over 0x9F gives 0x88.
          c.attr = static_cast<std::uint8_t>(w.shadow_attr | (c.attr & 0x80));
        }
    }
    const int top = std::max(r.top, w.outer.top), bottom = std::min(r.bottom, w.outer.bottom);
    const int left = std::max(r.left, w.outer.left), right = std::min(r.right, w.outer.right);
    // Rows that do not overlap end the loop below by themselves, but columns need this test, since
    // cell() would otherwise be asked for a place outside the window's row.
    if (left > right) continue;
    for (int row = top; row <= bottom; ++row)
      std::copy_n(&w.cell(row, left), right - left + 1, &kit.screen.at(row, left));
  }
}

void recompose_all(Kit& kit) {
  recompose(kit, {0, 0, Screen::rows - 1, Screen::cols - 1});
}

// The image is written first, so a hidden window keeps the text for when it is shown. Cell (0, 0)
// of a bordered window at row 5, column 10 is screen cell (6, 11).
void put_interior(Kit& kit, Window& w, int row, int col, Cell cell) {
  const Rect in = w.interior();
  const int r = in.top + row, c = in.left + col;
  w.cell(r, c) = cell;
  if (!w.shown) return;
  if (&w == active(kit))
    kit.screen.at(r, c) = cell;  // nothing lies over the uppermost window
  else
    recompose(kit, {r, c, r, c});
}

// With no shown window the screen cursor stays where it was.
void sync_cursor(Kit& kit) {
  Window* w = active(kit);
  if (!w) return;
  const Rect in = w->interior();
  const int row = in.top + w->cursor_row, col = in.left + w->cursor_col;
  if (Screen::contains(row, col)) {
    kit.screen.cursor_row = row;
    kit.screen.cursor_col = col;
  }
}

// Only the image changes; the caller recomposes. The corners come last because both edge loops run
// through them. The whole top edge is redrawn, which also wipes a title.
void draw_border(Window& w) {
  if (!w.bordered()) return;
  const BoxChars& b = box_styles[static_cast<std::size_t>(w.style)];
  const Rect& o = w.outer;
  for (int col = o.left; col <= o.right; ++col) {
    w.cell(o.top, col) = {b.h, w.border_attr};
    w.cell(o.bottom, col) = {b.h, w.border_attr};
  }
  for (int row = o.top; row <= o.bottom; ++row) {
    w.cell(row, o.left) = {b.v, w.border_attr};
    w.cell(row, o.right) = {b.v, w.border_attr};
  }
  w.cell(o.top, o.left) = {b.tl, w.border_attr};
  w.cell(o.top, o.right) = {b.tr, w.border_attr};
  w.cell(o.bottom, o.left) = {b.bl, w.border_attr};
  w.cell(o.bottom, o.right) = {b.br, w.border_attr};
}

}  // namespace detail

Handle open_window(Kit& kit, int top, int left, int bottom, int right, int style, std::uint8_t border_attr,
                   std::uint8_t window_attr) {
  if (style < 0 || style >= static_cast<int>(box_styles.size())) {
    report(kit, err_box_type);
    return 0;
  }
  // A borderless window may be a single cell, while a border needs at least two rows and two
  // columns.
  const int min_extent = style == 0 ? 0 : 1;
  if (top < 0 || left < 0 || bottom >= Screen::rows || right >= Screen::cols || bottom < top + min_extent ||
      right < left + min_extent) {
    report(kit, err_coordinates);
    return 0;
  }
  const std::size_t bytes = window_bytes(bottom - top + 1, right - left + 1);
  // Memory is charged before a handle is taken, so the failure path below has to release it again.
  if (!reserve(kit, bytes)) return 0;
  const Handle handle = take_free_handle(kit);
  if (handle == 0) {  // 65535 windows held: 0 must keep meaning "no window"
    release(kit, bytes);
    report(kit, err_memory);
    return 0;
  }

  auto w = std::make_unique<Window>();
  w->handle = handle;
  w->outer = {top, left, bottom, right};
  w->style = style;
  w->border_attr = map_attr(kit, border_attr);
  w->text_attr = map_attr(kit, window_attr);
  w->bytes = bytes;
  w->image.assign(static_cast<std::size_t>(w->rows() * w->cols()), Cell{' ', w->text_attr});
  draw_border(*w);
  // The reference stays valid after the move, since only the owning pointer goes into the vector;
  // w itself is null from then on.
  Window& opened = *w;
  kit.windows.push_back(std::move(w));
  recompose(kit, opened.outer);
  sync_cursor(kit);
  kit.error = err_none;
  return opened.handle;
}

int close_window(Kit& kit) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  // Taken now, because the window is destroyed by the next call.
  const Rect area = footprint(*w);
  remove_from_stack(kit, w);
  recompose(kit, area);
  sync_cursor(kit);
  return report(kit, err_none);
}

// Only shown windows are closed; hidden ones stay in the stack with their handles and their memory
// charge. No cursor sync is needed, as no window is active afterwards.
int close_all(Kit& kit) {
  while (Window* w = active(kit)) remove_from_stack(kit, w);
  recompose_all(kit);
  return report(kit, err_none);
}

int activate(Kit& kit, Handle h) {
  Window* w = find_window(kit, h);
  if (!w || !w->shown) return report(kit, err_not_found);
  // A window already on top needs no repainting, only the cursor sync.
  if (w != active(kit)) {
    move_to_top(kit, w);
    recompose(kit, footprint(*w));
  }
  sync_cursor(kit);
  return report(kit, err_none);
}

Handle active_window(const Kit& kit) {
  const Window* w = active(kit);
  return w ? w->handle : 0;
}

// The window keeps its handle, image and cursor, and the next shown window below becomes active.
int hide_window(Kit& kit) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  w->shown = false;
  recompose(kit, footprint(*w));
  sync_cursor(kit);
  return report(kit, err_none);
}

// A window that is already shown is accepted as well and simply comes to the top.
int show_window(Kit& kit, Handle h) {
  Window* w = find_window(kit, h);
  if (!w) return report(kit, err_not_found);
  w->shown = true;
  move_to_top(kit, w);
  recompose(kit, footprint(*w));
  sync_cursor(kit);
  return report(kit, err_none);
}

// The image is addressed relative to outer, so changing outer moves the whole content. Going from
// row 2, column 5 to row 4, column 3 takes two column steps and two row steps, four frames in all;
// a window already in place gets none.
int slide_window(Kit& kit, int row, int col) {
  Window* w = active(kit);
  if (!w) return report(kit, err_stack_empty);
  const int rows = w->rows(), cols = w->cols();
  if (row < 0 || col < 0 || row + rows > Screen::rows || col + cols > Screen::cols)
    return report(kit, err_coordinates);

  const bool shadow = w->has_shadow;
  // The shadow is off during the slide, so each step need only repaint the old and new outer
  // rectangles. The footprint is taken while has_shadow is still true, or the shadow's cells would
  // not be repainted.
  if (shadow) {
    const Rect before = footprint(*w);
    w->has_shadow = false;
    recompose(kit, before);
  }
  // One cell per step, columns first and then rows; each step is a frame the user sees.
  auto step_to = [&](int new_top, int new_left) {
    const Rect before = w->outer;
    w->outer = {new_top, new_left, new_top + rows - 1, new_left + cols - 1};
    recompose(kit, unite(before, w->outer));
    sync_cursor(kit);
    present_frame(kit);
  };
  while (w->outer.left != col) step_to(w->outer.top, w->outer.left + (col > w->outer.left ? 1 : -1));
  while (w->outer.top != row) step_to(w->outer.top + (row > w->outer.top ? 1 : -1), w->outer.left);
  if (shadow) {
    w->has_shadow = true;
    recompose(kit, footprint(*w));
  }
  return report(kit, err_none);
}

// The search goes from the top down, so the window visible at the cell wins. A shadow does not
// count as part of its window.
Handle window_at(Kit& kit, int row, int col) {
  for (auto it = kit.windows.rbegin(); it != kit.windows.rend(); ++it)
    if ((*it)->shown && (*it)->outer.contains(row, col)) {
      kit.error = err_none;
      return (*it)->handle;
    }
  report(kit, err_not_found);
  return 0;
}

}  // namespace kit
