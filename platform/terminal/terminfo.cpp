// Reading terminfo through ncurses' low-level layer; its macros stay inside this file.
#include "platform/terminal/terminfo.h"

#include <cstdlib>
#include <cstring>
#include <optional>

// Last: term.h's capability macros (cursor_visible, lines ...) would rename what other headers declare.
// clang-format off
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// clang-format on

namespace terminal {

namespace {

std::string* padding_out = nullptr;

int append_byte(int c) {
  *padding_out += static_cast<char>(c);
  return c;
}

// A capability as tputs sends it: its delays ("$<5>") turned into the pad characters the terminal's
// speed needs, or into nothing where flow control or the speed makes them unneeded.
std::string padded(const char* cap) {
  std::string out;
  if (!cap) return out;
  if (!std::strstr(cap, "$<")) return cap;  // no delay: tputs would copy it byte by byte
  padding_out = &out;
  tputs(cap, 1, append_byte);
  padding_out = nullptr;
  return out;
}

std::string raw(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));  // terminfo's prototype takes a non-const name
  return s && s != reinterpret_cast<char*>(-1) ? s : "";
}

std::string str(const char* name) {
  return padded(raw(name).c_str());
}

bool flag(const char* name) {
  return tigetflag(const_cast<char*>(name)) > 0;
}

std::string param(const std::string& cap, int a) {
  return cap.empty() ? "" : padded(tiparm(cap.c_str(), a));
}

// A colour (0 to 15) in one of the two forms nearly every entry writes setaf and setab in, known
// without asking terminfo to fill it in: ESC [ 3 n m, and in the 256-colour form ESC [ 9 n-8 m from
// 8 on (4 and 10 for the background). Nothing for any other form.
std::optional<std::string> known_colour(const std::string& cap, int colour, bool background) {
  const std::string normal = background ? "4" : "3", bright = background ? "10" : "9";
  if (cap == "\x1b[" + normal + "%p1%dm") return "\x1b[" + normal + std::to_string(colour) + "m";
  const std::string extended = "\x1b[%?%p1%{8}%<%t" + normal + "%p1%d%e%p1%{16}%<%t" + bright +
                               "%p1%{8}%-%d%e" + (background ? "48" : "38") + ";5;%p1%d%;m";
  if (cap == extended)
    return colour < 8 ? "\x1b[" + normal + std::to_string(colour) + "m"
                      : "\x1b[" + bright + std::to_string(colour - 8) + "m";
  return std::nullopt;
}

std::string colour_string(const std::string& cap, int colour, bool background) {
  if (std::optional<std::string> known = known_colour(cap, colour, background)) return *known;
  return param(cap, colour);
}

}  // namespace

bool load_caps(int fd, const tty::Charset& set, TermCaps& c, std::string& error) {
  int err = 0;
  if (setupterm(nullptr, fd, &err) != OK) {
    const char* term = std::getenv("TERM");
    error = std::string("unknown terminal type \"") + (term ? term : "") + "\"";
    return false;
  }
  std::string cup = raw("cup");
  if (cup.empty()) {
    error = "the terminal cannot place its cursor";
    unload_caps();
    return false;
  }
  c.cursor_to = [cup](int row, int col) { return padded(tiparm(cup.c_str(), row, col)); };
  c.cup_ansi_known = cup == "\x1b[%i%p1%d;%p2%dH";
  c.sgr0 = str("sgr0");
  c.bold = str("bold");
  c.blink = str("blink");
  c.rev = str("rev");
  int colours = tigetnum(const_cast<char*>("colors"));
  std::string setaf = raw("setaf"), setab = raw("setab");
  c.depth = setaf.empty() || setab.empty() || colours < 8 ? ColourDepth::mono
            : colours >= 16                               ? ColourDepth::sixteen
                                                          : ColourDepth::eight;
  int n = c.depth == ColourDepth::sixteen ? 16 : c.depth == ColourDepth::eight ? 8 : 0;
  for (int i = 0; i < n; ++i) {
    c.setaf[static_cast<std::size_t>(i)] = colour_string(setaf, i, false);
    if (i < 8) c.setab[static_cast<std::size_t>(i)] = colour_string(setab, i, true);
  }
  c.civis = str("civis");
  c.cnorm = str("cnorm");
  c.cvvis = str("cvvis");
  std::string ss = raw("Ss");
  // DOS shapes: a blinking underline normally, a blinking block for insert.
  c.shape_normal = param(ss, 3);
  c.shape_insert = param(ss, 1);
  c.shape_reset = ss.empty() ? "" : raw("Se").empty() ? param(ss, 0) : str("Se");
  c.smcup = str("smcup");
  c.rmcup = str("rmcup");
  c.smkx = str("smkx");
  c.rmkx = str("rmkx");
  c.clear = str("clear");
  c.bel = str("bel");
  if (c.bel.empty()) c.bel = "\a";
  c.last_cell_safe = flag("xenl") || !flag("am");
  if (!set.utf8) {
    const std::string smacs = str("smacs"), rmacs = str("rmacs");
    c.glyphs = charset_glyphs(set, smacs.empty() || rmacs.empty() ? std::string() : raw("acsc"));
    if (c.glyphs.any_line_drawing) {
      c.smacs = smacs;
      c.rmacs = rmacs;
      c.enacs = str("enacs");
    }
  }
  return true;
}

void unload_caps() {
  if (cur_term) del_curterm(cur_term);
  cur_term = nullptr;
}

}  // namespace terminal
