// PC text attributes as terminal colours and video attributes. The attribute byte: foreground in
// bits 0-3 (bit 3 bright), background in bits 4-6, blink in bit 7.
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

// Inline: the screen writer asks for two at every change of colours.
inline CellStyle style_for(std::uint8_t attr, ColourDepth depth) {
  CellStyle s;
  int fg = attr & 0x07;
  bool bright = attr & 0x08;
  int bg = (attr >> 4) & 0x07;
  s.blink = attr & 0x80;
  if (depth == ColourDepth::mono) {
    // The monochrome mapping leaves light grey on black or black on light grey, with intensity.
    s.reverse = bg != 0;
    s.bold = bright;
    return s;
  }
  s.bg = pc_to_ansi[static_cast<std::size_t>(bg)];
  s.fg = pc_to_ansi[static_cast<std::size_t>(fg)];
  if (bright && depth == ColourDepth::sixteen) s.fg += 8;
  if (bright && depth == ColourDepth::eight) s.bold = true;
  return s;
}

}  // namespace terminal
