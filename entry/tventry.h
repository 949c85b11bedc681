// tventry: appends typed records (prefix, locality, band) to a prefix database.
#pragma once

#include "line_input/console.h"

namespace entry {

constexpr int exit_done = 0;            // Escape at a prefix prompt, or the end of input there
constexpr int exit_open_failed = 1;     // the output file cannot be opened, or another run writes it
constexpr int exit_input_ended = 1;     // the input ended inside a record, which is not written
constexpr int exit_write_failed = 255;  // a record or the closing could not be written

// The whole dialogue on `console`; the output file is named relative to the working directory.
int run_tventry(kit::Console& console);

}  // namespace entry
