// What each code page 437 byte of the screen is written as on this terminal: its character in
// UTF-8 or in the locale's own set, else a character of the terminal's line-drawing set, else a
// plain stand-in (+ - | #), so that a terminal that is not UTF-8 never gets UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/tty/charset.h"

namespace terminal {

struct Glyphs {
  // The bytes of each, zero-padded so that a glyph is copied as one word.
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> size{};
  // Written between the terminal's smacs and rmacs.
  std::array<bool, 256> line_drawing{};
  bool any_line_drawing = false;

  std::string_view operator[](std::uint8_t ch) const { return {bytes[ch].data(), size[ch]}; }
};

// Every byte as the UTF-8 of the glyph the PC showed for it.
Glyphs utf8_glyphs();

// For a terminal whose set is `set`: `acsc` is the terminal's line-drawing pairs (terminfo's
// acsc, each VT100 name followed by the terminal's character), empty where it has none or no
// smacs to switch to them. A UTF-8 set gives utf8_glyphs().
Glyphs charset_glyphs(const tty::Charset& set, std::string_view acsc);

}  // namespace terminal
