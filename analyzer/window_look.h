// The look every pop-up window of tarivon shares: border style 2, light grey on blue, a dark shadow.
#pragma once

#include <cstdint>

namespace analyzer {

constexpr int window_style = 2;  // single horizontal, double vertical lines
constexpr std::uint8_t window_attr = 0x17;
constexpr std::uint8_t shadow_attr = 0x08;

}  // namespace analyzer
