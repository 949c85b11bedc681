// The glyph tables: UTF-8, or the locale's set with the line-drawing set and plain stand-ins.
#include "platform/terminal/glyphs.h"

#include <string>

#include "common/cp437.h"
#include "common/utf8.h"

namespace terminal {

namespace {

struct Drawn {
  char32_t glyph;
  char vt100;  // its name in the VT100 line-drawing set (terminfo's acsc)
  char plain;  // what stands for it without one
};

// The boxes, shades and arrows of code page 437. The set has single lines alone: a double or mixed
// line is drawn single.
// clang-format off
constexpr std::array<Drawn, 61> drawn = {{
    {U'─', 'q', '-'}, {U'═', 'q', '-'}, {U'│', 'x', '|'}, {U'║', 'x', '|'},
    {U'┌', 'l', '+'}, {U'╒', 'l', '+'}, {U'╓', 'l', '+'}, {U'╔', 'l', '+'},
    {U'┐', 'k', '+'}, {U'╕', 'k', '+'}, {U'╖', 'k', '+'}, {U'╗', 'k', '+'},
    {U'└', 'm', '+'}, {U'╘', 'm', '+'}, {U'╙', 'm', '+'}, {U'╚', 'm', '+'},
    {U'┘', 'j', '+'}, {U'╛', 'j', '+'}, {U'╜', 'j', '+'}, {U'╝', 'j', '+'},
    {U'├', 't', '+'}, {U'╞', 't', '+'}, {U'╟', 't', '+'}, {U'╠', 't', '+'},
    {U'┤', 'u', '+'}, {U'╡', 'u', '+'}, {U'╢', 'u', '+'}, {U'╣', 'u', '+'},
    {U'┬', 'w', '+'}, {U'╤', 'w', '+'}, {U'╥', 'w', '+'}, {U'╦', 'w', '+'},
    {U'┴', 'v', '+'}, {U'╧', 'v', '+'}, {U'╨', 'v', '+'}, {U'╩', 'v', '+'},
    {U'┼', 'n', '+'}, {U'╪', 'n', '+'}, {U'╫', 'n', '+'}, {U'╬', 'n', '+'},
    {U'░', 'a', '#'}, {U'▒', 'a', '#'}, {U'▓', 'a', '#'}, {U'█', '0', '#'},
    {U'▀', '0', '#'}, {U'▄', '0', '#'}, {U'▌', '0', '#'}, {U'▐', '0', '#'}, {U'■', '0', '#'},
    {U'↑', '-', '^'}, {U'↓', '.', 'v'}, {U'←', ',', '<'}, {U'→', '+', '>'},
    {U'▲', '-', '^'}, {U'▼', '.', 'v'}, {U'►', '+', '>'}, {U'◄', ',', '<'},
    {U'≤', 'y', '<'}, {U'≥', 'z', '>'}, {U'π', '{', '?'}, {U'♦', '`', '*'},
}};
// clang-format on

void set_glyph(Glyphs& g, int ch, std::string_view bytes, bool line_drawing) {
  auto& slot = g.bytes[static_cast<std::size_t>(ch)];
  slot = {};
  for (std::size_t i = 0; i < bytes.size() && i < slot.size(); ++i) slot[i] = bytes[i];
  g.size[static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(bytes.size());
  g.line_drawing[static_cast<std::size_t>(ch)] = line_drawing;
  g.any_line_drawing = g.any_line_drawing || line_drawing;
}

}  // namespace

Glyphs utf8_glyphs() {
  Glyphs g;
  for (int ch = 0; ch < 256; ++ch) {
    std::string utf8;
    common::append_utf8(utf8, common::cp437_glyph(static_cast<unsigned char>(ch)));
    set_glyph(g, ch, utf8, false);
  }
  return g;
}

Glyphs charset_glyphs(const tty::Charset& set, std::string_view acsc) {
  if (set.utf8) return utf8_glyphs();
  std::array<char, 128> terminal_line_char{};  // by VT100 name; 0 where the terminal has none
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
    if (static_cast<unsigned char>(acsc[i]) < 128)
      terminal_line_char[static_cast<unsigned char>(acsc[i])] = acsc[i + 1];
  Glyphs g;
  for (int ch = 0; ch < 256; ++ch) {
    if (ch == 0) {
      set_glyph(g, ch, " ", false);
      continue;
    }
    if (const unsigned char own = set.from_cp437[static_cast<std::size_t>(ch)]; own != 0) {
      set_glyph(g, ch, std::string_view(reinterpret_cast<const char*>(&own), 1), false);
      continue;
    }
    const char32_t glyph = common::cp437_glyph(static_cast<unsigned char>(ch));
    char plain = '?';
    for (const Drawn& d : drawn) {
      if (d.glyph != glyph) continue;
      plain = d.plain;
      if (const char line = terminal_line_char[static_cast<unsigned char>(d.vt100)]; line != 0) {
        set_glyph(g, ch, std::string_view(&line, 1), true);
        plain = 0;
      }
      break;
    }
    if (plain != 0) set_glyph(g, ch, std::string_view(&plain, 1), false);
  }
  return g;
}

}  // namespace terminal
