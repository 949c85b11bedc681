// The modes of a tty that takes single keys: what the terminal platform and the console both set.
#pragma once

#include <termios.h>

namespace tty {

// Where the two programs' terminals differ. Everything else is the same for both: keys one at a
// time without echo (VMIN 1, VTIME 0), CR kept apart from LF, no ^S/^Q flow control, no ^V
// quoting, all eight bits.
struct RawOptions {
  // Ctrl-C, Ctrl-\ and Ctrl-Z signal even where the shell had turned that off (stty -isig): the
  // analyzer's walk-out and its suspend hang on them. Otherwise they signal as the shell had it.
  bool signal_keys_always = false;
  // On a serial line a break reads as a NUL byte and parity is not checked or marked, so that a
  // line fault is at worst a key the program ignores. Otherwise those input modes stay as they were.
  bool plain_line_input = false;
  // Bytes written reach the terminal as they are (no output processing), as a program that places
  // every character by cursor address wants, and the kernel need not look at each of them.
  // Otherwise output processing stays as it was: a line feed starts a new line.
  bool output_as_written = false;
};

// The modes `saved` becomes for single keys.
termios raw_modes(termios saved, RawOptions options);

}  // namespace tty
