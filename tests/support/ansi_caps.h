// The control strings of an xterm, without terminfo: for tests and benchmarks of the screen writer.
#pragma once

#include "platform/terminal/colours.h"
#include "platform/terminal/terminfo.h"

namespace test {

// The strings xterm's entry gives, with as many colours as `depth` says.
terminal::TermCaps ansi_caps(terminal::ColourDepth depth);

}  // namespace test
