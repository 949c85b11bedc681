// tvband: copies a prefix database, asking for the band of each locality on the way.
#pragma once

#include "line_input/console.h"

namespace bandedit {

constexpr int exit_done = 0;            // copied, or Escape at a prompt or question, or the end of input
constexpr int exit_open_failed = 1;     // a file cannot be opened, or the output would be the input
constexpr int exit_write_failed = 255;  // the output could not be written or closed

// The whole dialogue on `console`; the files are named relative to the working directory.
int run_tvband(kit::Console& console);

}  // namespace bandedit
