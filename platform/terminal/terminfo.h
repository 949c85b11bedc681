// The terminal's control strings, read once from terminfo: what the screen writer and the mode switches send.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/glyphs.h"
#include "platform/tty/charset.h"

namespace terminal {

// Part of a cursor address, kept zero-padded so that it is copied as one word.
struct CursorPart {
  std::array<char, 8> bytes{};
  std::uint8_t size = 0;
};

// Every string is as it goes out: parameters filled in and padding applied by terminfo's rules.
struct TermCaps {
  std::function<std::string(int, int)> cursor_to;  // the cursor to a terminal (row, col)
  // The cursor to a screen (row, col) where place_screen put it. In the ANSI form, ESC [ row ; col H
  // counted from 1, which nearly every terminal takes, as a part for each row and one for each column
  // that the screen writer joins: a few cache lines, where a string for each cell would cost a cache
  // miss for each move after every pause between frames. Any other form: a string for each cell, in
  // `cup`, row-major.
  bool cup_ansi = false;
  std::array<CursorPart, kit::Screen::rows> cup_row_part;  // ESC [ row ;
  std::array<CursorPart, kit::Screen::cols> cup_col_part;  // col H
  std::vector<std::string> cup;                            // empty in the ANSI form
  // The entry writes its cursor address in that ANSI form without padding, so every address it gives is
  // known without asking terminfo for each of the 2,000 cells (which was most of the start's work).
  bool cup_ansi_known = false;
  std::array<int, 3> cup_aim{-1, -1, -1};  // the top, left and row left out that the strings are for
  std::string sgr0, bold, blink, rev;
  std::array<std::string, 16> setaf, setab;  // empty when the terminal has fewer colours
  ColourDepth depth = ColourDepth::mono;
  std::string civis, cnorm, cvvis;
  std::string shape_normal, shape_insert, shape_reset;  // DECSCUSR where terminfo knows it (Ss, Se)
  std::string smcup, rmcup, smkx, rmkx, clear, bel;
  bool last_cell_safe = true;  // writing the bottom-right cell does not scroll (xenl or no auto margins)
  Glyphs glyphs = utf8_glyphs();
  std::string smacs, rmacs;  // into and out of the line-drawing set, where the glyphs use it
  // What makes smacs reach the line-drawing set on a terminal that shifts into a second set (screen,
  // tmux, the VT100): until told, that set is plain ASCII there and the boxes come out as letters.
  std::string enacs;

  // What puts the terminal back as the shell had it (the modes apart).
  std::string restore() const { return sgr0 + rmacs + cnorm + shape_reset + rmkx + rmcup; }
};

// Loads the entry of $TERM for `fd`, the glyphs for the character set `set`; false with `error` set
// for an unknown terminal or one that cannot place its cursor.
bool load_caps(int fd, const tty::Charset& set, TermCaps& caps, std::string& error);
void unload_caps();

}  // namespace terminal
