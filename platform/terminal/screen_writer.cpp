// Screen diffing and attribute changes in terminfo's strings.
#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/terminal/colours.h"

namespace terminal {

namespace {

constexpr int cols = kit::Screen::cols;
constexpr int hide_cursor_above = 40;  // changed cells in a frame: hide the cursor while they are written

// The bytes of a frame as they are gathered in `room`, a buffer kept from frame to frame: it grows
// in large steps, and each piece (most are a glyph or an escape sequence of a few bytes) is copied
// in without std::string's checks per append.
class FrameBytes {
 public:
  explicit FrameBytes(std::string& room) : room_(room) {}
  FrameBytes(const FrameBytes&) = delete;
  FrameBytes& operator=(const FrameBytes&) = delete;

  std::string_view bytes() const { return {room_.data(), used_}; }
  void put(std::string_view bytes) {
    make_room(bytes.size());
    std::memcpy(room_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // Each cell's glyph, worked out once in `glyphs` (a frame writes hundreds of them).
  void put_glyphs(const kit::Cell* cells, std::size_t n, const Glyphs& glyphs) {
    make_room(4 * n);
    char* at = room_.data() + used_;
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(at, glyphs.bytes[cells[i].ch].data(), 4);
      at += glyphs.size[cells[i].ch];
    }
    used_ = static_cast<std::size_t>(at - room_.data());
  }

 private:
  void make_room(std::size_t more) {
    if (used_ + more > room_.size()) [[unlikely]]
      grow(more);
  }
  [[gnu::noinline]] void grow(std::size_t more) {
    room_.resize(std::max(2 * room_.size(), used_ + more + 4096));
  }

  std::string& room_;
  std::size_t used_ = 0;  // room_ beyond this is room, not bytes of the frame
};

// The glyphs of `n` cells; on a terminal that draws some through its line-drawing set, those
// between its smacs and rmacs.
void put_cells(FrameBytes& out, const kit::Cell* cells, std::size_t n, WriterState& st, const TermCaps& c) {
  if (!c.glyphs.any_line_drawing) {
    out.put_glyphs(cells, n, c.glyphs);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int line = c.glyphs.line_drawing[cells[i].ch] ? 1 : 0;
    if (st.line_drawing != line) out.put(line ? c.smacs : c.rmacs);
    st.line_drawing = line;
    out.put(c.glyphs[cells[i].ch]);
  }
}

void set_pen(FrameBytes& out, int attr, WriterState& st, const TermCaps& c) {
  if (st.pen == attr) return;
  CellStyle want = style_for(static_cast<std::uint8_t>(attr), c.depth);
  CellStyle have;
  bool reset = st.pen < 0;
  if (!reset) {
    have = style_for(static_cast<std::uint8_t>(st.pen), c.depth);
    // An attribute is switched off only by the reset of all of them.
    reset = (have.bold && !want.bold) || (have.blink && !want.blink) || (have.reverse && !want.reverse);
  }
  if (reset) {
    out.put(c.sgr0);
    st.line_drawing = -1;  // sgr0 may or may not leave the line-drawing set
  }
  if (want.bold && (reset || !have.bold)) out.put(c.bold);
  if (want.blink && (reset || !have.blink)) out.put(c.blink);
  if (want.reverse && (reset || !have.reverse)) out.put(c.rev);
  if (c.depth != ColourDepth::mono) {
    if (reset || have.fg != want.fg) out.put(c.setaf[static_cast<std::size_t>(want.fg)]);
    if (reset || have.bg != want.bg) out.put(c.setab[static_cast<std::size_t>(want.bg)]);
  }
  st.pen = attr;
}

// A cell as one number, for comparing rows quickly.
static_assert(sizeof(kit::Cell) == 2 && std::is_trivially_copyable_v<kit::Cell>);
std::uint16_t bits(const kit::Cell& cell) {
  return std::bit_cast<std::uint16_t>(cell);
}

// Four cells as one word, and where two such words differ: bit 15 of each 16-bit lane is set where
// the cells differ, the others clear.
static_assert(cols % 4 == 0);
std::uint64_t four_cells(const kit::Cell* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint64_t cells_differ(const kit::Cell* a, const kit::Cell* b) {
  constexpr std::uint64_t low15 = 0x7FFF7FFF7FFF7FFFULL;
  const std::uint64_t x = four_cells(a) ^ four_cells(b);
  return (((x & low15) + low15) | x) & ~low15;
}
// The place in its word of the first and of the last cell that cells_differ marked.
int first_marked(std::uint64_t d) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(d) / 16;
  return std::countl_zero(d) / 16;
}
int last_marked(std::uint64_t d) {
  if constexpr (std::endian::native == std::endian::little) return 3 - std::countl_zero(d) / 16;
  return 3 - std::countr_zero(d) / 16;
}

// The changed span of a row known to differ: the first differing cell and one past the last.
std::pair<int, int> changed_span(const kit::Cell* want, const kit::Cell* have) {
  int first = 0, last = cols - 4;
  std::uint64_t d;
  while ((d = cells_differ(want + first, have + first)) == 0) first += 4;
  first += first_marked(d);
  while ((d = cells_differ(want + last, have + last)) == 0) last -= 4;
  return {first, last + last_marked(d) + 1};
}

// How many cells of the span differ.
int changed_cells(const kit::Cell* want, const kit::Cell* have, int first, int last) {
  int n = 0;
  for (int col = first / 4 * 4; col < last; col += 4) {
    // The marks moved down to bit 0 of their lanes and summed into the top lane (std::popcount
    // is a library call on processors the build does not assume have the instruction).
    constexpr std::uint64_t lane_ones = 0x0001000100010001ULL;
    n += static_cast<int>((((cells_differ(want + col, have + col) >> 15) & lane_ones) * lane_ones) >> 48);
  }
  return n;
}

bool same_look(int a, int b, const TermCaps& c) {
  return a == b || (a >= 0 && b >= 0 &&
                    style_for(static_cast<std::uint8_t>(a), c.depth) ==
                        style_for(static_cast<std::uint8_t>(b), c.depth));
}

// The ANSI cursor address of a screen (row, col): the row's part and the column's, joined in `room`.
using AddressRoom = std::array<char, 2 * sizeof(CursorPart::bytes)>;
std::string_view ansi_address(const TermCaps& c, int row, int col, AddressRoom& room) {
  const CursorPart& r = c.cup_row_part[static_cast<std::size_t>(row)];
  const CursorPart& k = c.cup_col_part[static_cast<std::size_t>(col)];
  std::memcpy(room.data(), r.bytes.data(), r.bytes.size());
  std::memcpy(room.data() + r.size, k.bytes.data(), k.bytes.size());
  return {room.data(), static_cast<std::size_t>(r.size + k.size)};
}

// To (row, col): a short hop right over cells already right is made by writing them again, when that is
// shorter than the cursor address and needs no change of pen.
// Not on a row left out: its cells are not where the terminal's cursor is.
void move_to(FrameBytes& out, int row, int col, const kit::Screen& w, WriterState& st, const TermCaps& c,
             const Placement& at) {
  if (st.row == row && st.col == col) return;
  AddressRoom room;
  const std::string_view jump = c.cup_ansi
                                    ? ansi_address(c, row, col, room)
                                    : std::string_view(c.cup[static_cast<std::size_t>(row * cols + col)]);
  if (st.row == row && st.col >= 0 && col > st.col && row != at.left_out && !c.glyphs.any_line_drawing &&
      static_cast<std::size_t>(col - st.col) < jump.size()) {
    std::size_t hop = 0;
    bool ok = true;
    for (int x = st.col; x < col && ok; ++x) {
      const kit::Cell& cell = w.at(row, x);
      hop += c.glyphs[cell.ch].size();
      ok = hop < jump.size() && same_look(cell.attr, st.pen, c);
    }
    if (ok) {
      out.put_glyphs(&w.at(row, st.col), static_cast<std::size_t>(col - st.col), c.glyphs);
      st.col = col;
      return;
    }
  }
  out.put(jump);
  st.row = row;
  st.col = col;
}

void set_cursor(FrameBytes& out, int mode, WriterState& st, const TermCaps& c) {
  if (mode == st.cursor_mode) return;
  if (mode == 0) {
    out.put(c.civis);
  } else if (!c.shape_normal.empty()) {
    if (st.cursor_mode <= 0) out.put(c.cnorm);
    out.put(mode == 2 ? c.shape_insert : c.shape_normal);
  } else {
    out.put(c.cnorm);
    if (mode == 2) out.put(c.cvvis);
  }
  st.cursor_mode = mode;
}

}  // namespace

Placement place_screen(int rows, int cols, TermCaps& c) {
  Placement at;
  at.fits = rows >= smallest_rows && cols >= smallest_cols;
  if (!at.fits) return at;
  if (rows < kit::Screen::rows) at.left_out = kit::Screen::rows - 2;
  int shown_rows = kit::Screen::rows - (at.left_out >= 0);
  at.top = (rows - shown_rows) / 2;
  at.left = (cols - kit::Screen::cols) / 2;
  at.last_cell_scrolls =
      !c.last_cell_safe && at.top + shown_rows == rows && at.left + kit::Screen::cols == cols;
  std::array<int, 3> aim{at.top, at.left, at.left_out};
  if (aim == c.cup_aim) return at;  // a resize that leaves the screen where it was
  c.cup_aim = aim;
  bool ansi = true;
  auto part = [&ansi](const std::string& text) {
    CursorPart p;
    ansi = ansi && text.size() <= p.bytes.size();
    p.size = static_cast<std::uint8_t>(std::min(text.size(), p.bytes.size()));
    std::copy_n(text.begin(), p.size, p.bytes.begin());
    return p;
  };
  for (int row = 0; row < kit::Screen::rows; ++row)
    c.cup_row_part[static_cast<std::size_t>(row)] =
        part("\x1b[" + std::to_string(at.terminal_row(row) + 1) + ";");
  for (int col = 0; col < kit::Screen::cols; ++col)
    c.cup_col_part[static_cast<std::size_t>(col)] = part(std::to_string(at.left + col + 1) + "H");
  c.cup.clear();
  if (c.cup_ansi_known && ansi) {
    c.cup_ansi = true;
    return at;
  }
  c.cup.reserve(static_cast<std::size_t>(kit::Screen::rows * kit::Screen::cols));
  for (int row = 0; row < kit::Screen::rows; ++row)
    for (int col = 0; col < kit::Screen::cols; ++col) {
      c.cup.push_back(c.cursor_to(at.terminal_row(row), at.left + col));
      AddressRoom room;
      ansi = ansi && c.cup.back() == ansi_address(c, row, col, room);
    }
  c.cup_ansi = ansi;
  if (ansi) c.cup = {};
  return at;
}

std::string_view render_screen(const kit::Screen& w, WriterState& st, const TermCaps& c,
                               const Placement& at) {
  FrameBytes out(st.room);
  // Each row's changed span, found by comparing whole rows first: most rows of a frame are unchanged.
  std::array<std::pair<int, int>, kit::Screen::rows> span{};
  int changed = 0;
  for (int row = 0; row < kit::Screen::rows; ++row) {
    const kit::Cell* want = &w.at(row, 0);
    const kit::Cell* have = &st.shown.at(row, 0);
    int first = 0, last = cols;
    if (st.shown_valid) {
      if (std::memcmp(want, have, sizeof(kit::Cell) * cols) == 0) continue;
      std::tie(first, last) = changed_span(want, have);
      // Counted only as far as the cursor's question needs.
      if (changed <= hide_cursor_above) changed += changed_cells(want, have, first, last);
    } else {
      changed += cols;
    }
    span[static_cast<std::size_t>(row)] = {first, last};
  }
  if (changed > hide_cursor_above) set_cursor(out, 0, st, c);
  for (int row = 0; row < kit::Screen::rows; ++row) {
    if (row == at.left_out) continue;
    auto [first, last] = span[static_cast<std::size_t>(row)];
    // The bottom-right cell of a terminal that scrolls on it is left as it is.
    if (at.last_cell_scrolls && row == kit::Screen::rows - 1) last = std::min(last, cols - 1);
    const kit::Cell* want = &w.at(row, 0);
    const kit::Cell* have = &st.shown.at(row, 0);
    const bool valid = st.shown_valid;  // read once: the frame's bytes are written through a char*
    auto unchanged = [&](int col) { return valid && bits(want[col]) == bits(have[col]); };
    for (int col = first; col < last;) {
      if (unchanged(col)) {
        // Four cells at a time past a stretch that has not changed.
        ++col;
        while (col + 4 <= last && cells_differ(want + col, have + col) == 0) col += 4;
        continue;
      }
      const kit::Cell& cell = want[col];
      if (st.row != row || st.col != col) move_to(out, row, col, w, st, c, at);
      if (st.pen != cell.attr) set_pen(out, cell.attr, st, c);
      // The changed cells that follow in the same colours need neither a move nor a pen: their
      // glyphs go out as they stand.
      int end = col + 1;
      while (end < last && want[end].attr == cell.attr && !unchanged(end)) ++end;
      put_cells(out, want + col, static_cast<std::size_t>(end - col), st, c);
      // Past the last column the terminal's cursor waits to wrap: its position is no longer sure.
      st.col = end < cols ? end : -1;
      col = end;
    }
  }
  // What the terminal shows now: only the rows that changed need copying.
  if (st.shown_valid) {
    for (int row = 0; row < kit::Screen::rows; ++row)
      if (auto [first, last] = span[static_cast<std::size_t>(row)]; first < last)
        std::memcpy(&st.shown.at(row, 0), &w.at(row, 0), sizeof(kit::Cell) * cols);
    st.shown.cursor_row = w.cursor_row;
    st.shown.cursor_col = w.cursor_col;
    st.shown.cursor_visible = w.cursor_visible;
    st.shown.cursor_shape = w.cursor_shape;
  } else {
    st.shown = w;
  }
  st.shown_valid = true;
  if (w.cursor_visible && kit::Screen::contains(w.cursor_row, w.cursor_col)) {
    move_to(out, w.cursor_row, w.cursor_col, w, st, c, at);
    set_cursor(out, w.cursor_shape == kit::CursorShape::insert ? 2 : 1, st, c);
  } else {
    set_cursor(out, 0, st, c);
  }
  return out.bytes();
}

std::string render_notice(std::string_view text, int width, WriterState& st, const TermCaps& c) {
  st.forget();
  std::string room;
  FrameBytes out(room);
  out.put(c.sgr0);
  out.put(c.rmacs);  // the notice is plain text
  out.put(c.clear);
  auto w = static_cast<std::size_t>(std::max(width, 1));
  for (int row = 0; !text.empty(); ++row) {
    std::size_t n = text.size() <= w ? text.size() : text.rfind(' ', w);
    if (n == std::string_view::npos || n == 0) n = std::min(w, text.size());  // a word longer than a line
    out.put(c.cursor_to(row, 0));
    out.put(text.substr(0, n));
    text.remove_prefix(n);
    while (text.starts_with(' ')) text.remove_prefix(1);
  }
  set_cursor(out, 0, st, c);
  return std::string(out.bytes());
}

}  // namespace terminal
