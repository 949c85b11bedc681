// The attribute byte: foreground in bits 0-3 (bit 3 bright), background in bits 4-6, blink in bit 7.
#include "platform/terminal/colours.h"

namespace terminal {

CellStyle style_for(std::uint8_t attr, ColourDepth depth) {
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
