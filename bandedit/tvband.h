// tvband: copies a prefix database, asking for the band of each locality on the way.
#pragma once

#include "line_input/console.h"

namespace bandedit {

constexpr int exit_done = 0;  // copied, or Escape at a prompt or question, or the input's end at a prompt
// A file cannot be opened (or another run writes the output), the output would be the input, the
// source cannot be read, or the input ended at a question: the output is left as it was.
constexpr int exit_open_failed = 1;
constexpr int exit_write_failed = 255;  // the output could not be written or closed

// The whole dialogue on `console`; the files are named relative to the working directory.
int run_tvband(kit::Console& console);

}  // namespace bandedit
