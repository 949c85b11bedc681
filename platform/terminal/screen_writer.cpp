// Screen diffing and attribute changes in terminfo's strings.
#include "platform/terminal/screen_writer.h"

#include "common/cp437.h"
#include "common/utf8.h"
#include "platform/terminal/colours.h"

namespace terminal {

namespace {

constexpr int cols = kit::Screen::cols;
constexpr int hide_cursor_above = 40;  // changed cells in a frame: hide the cursor while they are written

void set_pen(std::string& out, int attr, WriterState& st, const TermCaps& c) {
  if (st.pen == attr) return;
  CellStyle want = style_for(static_cast<std::uint8_t>(attr), c.depth);
  CellStyle have;
  bool reset = st.pen < 0;
  if (!reset) {
    have = style_for(static_cast<std::uint8_t>(st.pen), c.depth);
    // An attribute is switched off only by the reset of all of them.
    reset = (have.bold && !want.bold) || (have.blink && !want.blink) || (have.reverse && !want.reverse);
  }
  if (reset) out += c.sgr0;
  if (want.bold && (reset || !have.bold)) out += c.bold;
  if (want.blink && (reset || !have.blink)) out += c.blink;
  if (want.reverse && (reset || !have.reverse)) out += c.rev;
  if (c.depth != ColourDepth::mono) {
    if (reset || have.fg != want.fg) out += c.setaf[static_cast<std::size_t>(want.fg)];
    if (reset || have.bg != want.bg) out += c.setab[static_cast<std::size_t>(want.bg)];
  }
  st.pen = attr;
}

void put_char(std::string& out, const kit::Cell& cell, WriterState& st, int col) {
  common::append_utf8(out, common::cp437_glyph(cell.ch));
  // Past the last column the terminal's cursor waits to wrap: its position is no longer sure.
  st.col = col + 1 < cols ? col + 1 : -1;
}

bool same_look(int a, int b, const TermCaps& c) {
  return a == b || (a >= 0 && b >= 0 &&
                    style_for(static_cast<std::uint8_t>(a), c.depth) ==
                        style_for(static_cast<std::uint8_t>(b), c.depth));
}

// To (row, col): a short hop right over cells already right is made by writing them again, when that is
// shorter than the cursor address and needs no change of pen.
void move_to(std::string& out, int row, int col, const kit::Screen& w, WriterState& st, const TermCaps& c) {
  if (st.row == row && st.col == col) return;
  const std::string& jump = c.goto_cell(row, col);
  if (st.row == row && st.col >= 0 && col > st.col) {
    std::string hop;
    bool ok = true;
    for (int x = st.col; x < col && ok; ++x) {
      const kit::Cell& cell = w.at(row, x);
      ok = same_look(cell.attr, st.pen, c);
      common::append_utf8(hop, common::cp437_glyph(cell.ch));
    }
    if (ok && hop.size() < jump.size()) {
      out += hop;
      st.col = col;
      return;
    }
  }
  out += jump;
  st.row = row;
  st.col = col;
}

void set_cursor(std::string& out, int mode, WriterState& st, const TermCaps& c) {
  if (mode == st.cursor_mode) return;
  if (mode == 0) {
    out += c.civis;
  } else if (!c.shape_normal.empty()) {
    if (st.cursor_mode <= 0) out += c.cnorm;
    out += mode == 2 ? c.shape_insert : c.shape_normal;
  } else {
    out += c.cnorm;
    if (mode == 2) out += c.cvvis;
  }
  st.cursor_mode = mode;
}

}  // namespace

std::string render_screen(const kit::Screen& w, WriterState& st, const TermCaps& c, bool exact_size) {
  std::string out;
  int changed = 0;
  for (std::size_t i = 0; i < w.cells.size(); ++i)
    changed += !st.shown_valid || w.cells[i] != st.shown.cells[i];
  if (changed > hide_cursor_above) set_cursor(out, 0, st, c);
  for (int row = 0; row < kit::Screen::rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const kit::Cell& cell = w.at(row, col);
      if (st.shown_valid && cell == st.shown.at(row, col)) continue;
      if (exact_size && !c.last_cell_safe && row == kit::Screen::rows - 1 && col == cols - 1) continue;
      move_to(out, row, col, w, st, c);
      set_pen(out, cell.attr, st, c);
      put_char(out, cell, st, col);
    }
  }
  st.shown = w;
  st.shown_valid = true;
  if (w.cursor_visible && kit::Screen::contains(w.cursor_row, w.cursor_col)) {
    move_to(out, w.cursor_row, w.cursor_col, w, st, c);
    set_cursor(out, w.cursor_shape == kit::CursorShape::insert ? 2 : 1, st, c);
  } else {
    set_cursor(out, 0, st, c);
  }
  return out;
}

std::string render_notice(std::string_view text, int width, WriterState& st, const TermCaps& c) {
  st.forget();
  std::string out = c.sgr0 + c.clear + c.goto_cell(0, 0);
  out += text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
  set_cursor(out, 0, st, c);
  return out;
}

}  // namespace terminal
