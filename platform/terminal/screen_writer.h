// The bytes that bring the terminal from what it shows to the screen wanted: changed cells only, the
// pen (attribute) and cursor carried over from frame to frame, so a running clock costs a few bytes.
#pragma once

#include <string>
#include <string_view>

#include "kit/screen.h"
#include "platform/terminal/terminfo.h"

namespace terminal {

// What the terminal shows and where it stands; -1 for what is not known.
struct WriterState {
  kit::Screen shown;
  bool shown_valid = false;
  int pen = -1;  // the attribute the terminal writes in
  int row = -1, col = -1;
  int cursor_mode = -1;   // 0 hidden, 1 normal, 2 insert
  int line_drawing = -1;  // 1 in the terminal's line-drawing set, 0 out of it
  std::string room;       // where render_screen writes a frame's bytes, kept from frame to frame

  void forget() { *this = WriterState{}; }
};

// Where the 80 x 25 screen stands on a terminal: centred on a larger one; on one of 24 rows, row 23
// (which only ever holds the background) is left out and the status bar takes the terminal's last row.
struct Placement {
  int top = 0, left = 0;           // the terminal cell of the screen's (0, 0)
  int left_out = -1;               // the screen row that is not shown, or -1
  bool last_cell_scrolls = false;  // the screen's bottom-right cell is the terminal's and writing it scrolls
  bool fits = true;                // false: the terminal is too small for the screen

  int terminal_row(int row) const { return top + row - (left_out >= 0 && row > left_out); }
};

inline constexpr int smallest_rows = kit::Screen::rows - 1, smallest_cols = kit::Screen::cols;

// The placement on a terminal of `rows` x `cols`, with `caps.cup` aimed at it. A cursor on the row
// left out stands where that row would begin, the terminal's last row.
Placement place_screen(int rows, int cols, TermCaps& caps);

// The bytes to write, in st.room: good until the next call.
std::string_view render_screen(const kit::Screen& wanted, WriterState& st, const TermCaps& caps,
                               const Placement& at);

// The whole terminal blanked and the text at its top, broken into lines at blanks to fit `cols`; the
// cursor hidden.
std::string render_notice(std::string_view text, int cols, WriterState& st, const TermCaps& caps);

}  // namespace terminal
