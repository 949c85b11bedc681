// Exploding opens and imploding closes of transient windows.
#pragma once

#include <cstdint>

#include "analyzer/tarivon.h"

namespace analyzer {

// Opens the window growing from its middle, then sounds one tone. Returns its handle and leaves it
// active; 0, with nothing drawn, when the ExplodeRecord cannot be had.
kit::Handle explode_window(Tarivon& t, int top, int left, int bottom, int right, int style,
                           std::uint8_t border_attr, std::uint8_t window_attr);
// Closes the active window with one rising tone per layer of the top record. 4 when the stack is empty.
int implode_window(Tarivon& t);
// The result windows go with the plain close; their records go with them.
void forget_explode_record(Tarivon& t, kit::Handle window);

}  // namespace analyzer
