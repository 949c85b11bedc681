// Keys by name in test failures: "F2" and "'a'" rather than 15360 and 97.
//
// kit::Key is a plain 16-bit number, which gtest prints as one. A NamedKey holds a key, compares
// as it and prints by name; a table of expected keys declared as NamedKeys, or a result read into
// one, shows every key of a failing comparison by name.
#pragma once

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kit/keys.h"

namespace test {

// The kit's name for a key ("F2", "Shift-Tab"); a character key with no scan code as the
// character quoted ("'a'", "' '"), or by its code page 437 byte ("char 0xE9"); anything else in
// hex as the BIOS gives it ("0x2C1A").
inline std::string key_name(kit::Key key) {
  namespace k = kit::keys;
  static constexpr std::array<std::pair<kit::Key, const char*>, 30> names = {{
      {k::esc, "Esc"},
      {k::enter, "Enter"},
      {k::ctrl_enter, "Ctrl-Enter"},
      {k::backspace, "Backspace"},
      {k::tab, "Tab"},
      {k::shift_tab, "Shift-Tab"},
      {k::f1, "F1"},
      {k::f2, "F2"},
      {k::f3, "F3"},
      {k::f4, "F4"},
      {k::f5, "F5"},
      {k::f6, "F6"},
      {k::f7, "F7"},
      {k::f8, "F8"},
      {k::f9, "F9"},
      {k::f10, "F10"},
      {k::f11, "F11"},
      {k::f12, "F12"},
      {k::up, "Up"},
      {k::down, "Down"},
      {k::left, "Left"},
      {k::right, "Right"},
      {k::home, "Home"},
      {k::end, "End"},
      {k::pgup, "PgUp"},
      {k::pgdn, "PgDn"},
      {k::ins, "Ins"},
      {k::del, "Del"},
      {k::ctrl_home, "Ctrl-Home"},
      {k::ctrl_end, "Ctrl-End"},
  }};
  for (const auto& [code, name] : names)
    if (code == key) return name;
  char text[16];
  const unsigned c = kit::key_char(key);
  if (key >> 8 == 0 && c >= 0x20 && c < 0x7F)
    std::snprintf(text, sizeof text, "'%c'", static_cast<char>(c));
  else if (key >> 8 == 0 && c >= 0x80)
    std::snprintf(text, sizeof text, "char 0x%02X", c);
  else
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(key));
  return text;
}

struct NamedKey {
  kit::Key key = 0;
  NamedKey(kit::Key k) : key(k) {}  // implicit: keys and characters convert where a NamedKey is expected
  friend bool operator==(NamedKey, NamedKey) = default;
  friend void PrintTo(NamedKey k, std::ostream* os) { *os << key_name(k.key); }
};

using NamedKeys = std::vector<NamedKey>;

}  // namespace test
