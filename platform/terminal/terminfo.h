// The terminal's control strings, read once from terminfo: what the screen writer and the mode switches send.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/colours.h"

namespace terminal {

// Every string is as it goes out: parameters filled in and padding applied by terminfo's rules.
struct TermCaps {
  std::function<std::string(int, int)> cursor_to;  // the cursor to a terminal (row, col)
  std::vector<std::string> cup;  // cursor to a screen (row, col), row-major, where place_screen put it
  int cup_cols = 0;
  std::array<int, 3> cup_aim{-1, -1, -1};  // the top, left and row left out that `cup` was made for
  std::string sgr0, bold, blink, rev;
  std::array<std::string, 16> setaf, setab;  // empty when the terminal has fewer colours
  ColourDepth depth = ColourDepth::mono;
  std::string civis, cnorm, cvvis;
  std::string shape_normal, shape_insert, shape_reset;  // DECSCUSR where terminfo knows it (Ss, Se)
  std::string smcup, rmcup, smkx, rmkx, clear, bel;
  bool last_cell_safe = true;  // writing the bottom-right cell does not scroll (xenl or no auto margins)

  const std::string& goto_cell(int row, int col) const {
    return cup[static_cast<std::size_t>(row * cup_cols + col)];
  }
  // What puts the terminal back as the shell had it (the modes apart).
  std::string restore() const { return sgr0 + cnorm + shape_reset + rmkx + rmcup; }
};

// Loads the entry of $TERM for `fd`; false with `error` set for an unknown terminal or one that cannot
// place its cursor.
bool load_caps(int fd, TermCaps& caps, std::string& error);
void unload_caps();

// The same strings as xterm sends them: for tests of the screen writer.
TermCaps ansi_caps(ColourDepth depth);

}  // namespace terminal
