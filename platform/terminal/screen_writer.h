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
  int cursor_mode = -1;  // 0 hidden, 1 normal, 2 insert

  void forget() { *this = WriterState{}; }
};

// `exact_size`: the terminal is exactly 80 x 25, so the bottom-right cell may scroll it.
std::string render_screen(const kit::Screen& wanted, WriterState& st, const TermCaps& caps, bool exact_size);

// The whole terminal blanked and one line of text at its top, cut to `cols`; the cursor hidden.
std::string render_notice(std::string_view text, int cols, WriterState& st, const TermCaps& caps);

}  // namespace terminal
