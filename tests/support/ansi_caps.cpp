// The control strings of an xterm, as the terminal platform would read them from terminfo.
#include "tests/support/ansi_caps.h"

#include <string>

namespace test {

// Builds the terminal's escape strings from constants, so the result depends on `depth` alone and
// never on the environment. A depth other than eight or sixteen sets no colour strings.
terminal::TermCaps ansi_caps(terminal::ColourDepth depth) {
  terminal::TermCaps c;
  // Rows and columns count from 0 here but from 1 in the sequence: (0, 0) gives ESC[1;1H.
  c.cursor_to = [](int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  c.sgr0 = "\x1b[m";
  c.bold = "\x1b[1m";
  c.blink = "\x1b[5m";
  c.rev = "\x1b[7m";
  c.depth = depth;
  int n = depth == terminal::ColourDepth::sixteen ? 16 : depth == terminal::ColourDepth::eight ? 8 : 0;
  for (int i = 0; i < n; ++i) {
    // Colours from 8 up take the bright codes: 9 gives 90 + 9 - 8 = 91.
    c.setaf[static_cast<std::size_t>(i)] = "\x1b[" + std::to_string(i < 8 ? 30 + i : 90 + i - 8) + "m";
    if (i < 8) c.setab[static_cast<std::size_t>(i)] = "\x1b[" + std::to_string(40 + i) + "m";
  }
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?12l\x1b[?25h";
  c.cvvis = "\x1b[?12;25h";
  c.shape_normal = "\x1b[3 q";
  c.shape_insert = "\x1b[1 q";
  c.shape_reset = "\x1b[2 q";
  c.smcup = "\x1b[?1049h";
  c.rmcup = "\x1b[?1049l";
  c.smkx = "\x1b[?1h\x1b=";
  c.rmkx = "\x1b[?1l\x1b>";
  c.clear = "\x1b[H\x1b[2J";
  c.bel = "\a";
  return c;
}

}  // namespace test
