// The look every pop-up window of tarivon shares: single horizontal and double vertical lines,
// light grey on blue, a dark shadow; and where the prefix-entry window stands.
#pragma once

#include <cstdint>

#include "kit/kit.h"

namespace analyzer {

constexpr int window_style = kit::box_double_vertical;
constexpr std::uint8_t window_attr = 0x17;
constexpr std::uint8_t shadow_attr = 0x08;

// A window's corners, border included, as the kit opens it.
struct WindowRect {
  int top, left, bottom, right;
};

// The prefix-entry window, opened plainly. The prompt and the Compute switch find it again by
// its top-left corner.
constexpr WindowRect prefix_window_rect{2, 29, 4, 51};

}  // namespace analyzer
