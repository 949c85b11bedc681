// PC text attributes as terminal colours and video attributes.
#pragma once

#include <array>
#include <cstdint>

namespace terminal {

// What the terminal can show: no colours, 8 colours (brightness through bold), or 16 and more.
enum class ColourDepth : std::uint8_t { mono, eight, sixteen };

// ANSI colour numbers for the PC's black, blue, green, cyan, red, magenta, brown, light grey.
inline constexpr std::array<std::uint8_t, 8> pc_to_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

struct CellStyle {
  int fg = 7;  // ANSI colour, 0-15 (8-15 only at depth sixteen)
  int bg = 0;  // ANSI colour, 0-7
  bool bold = false;
  bool blink = false;
  bool reverse = false;  // monochrome only: the inverse of normal video
  bool operator==(const CellStyle&) const = default;
};

CellStyle style_for(std::uint8_t attr, ColourDepth depth);

}  // namespace terminal
