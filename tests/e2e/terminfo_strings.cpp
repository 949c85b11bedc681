// Reading a terminfo entry through ncurses; its macros stay inside this file.
#include "tests/e2e/terminfo_strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Last: term.h's capability macros would rename what other headers declare.
// clang-format off
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// clang-format on

namespace test {

namespace {

std::string* unpadded_out = nullptr;

int append_byte(int c) {
  *unpadded_out += static_cast<char>(c);
  return c;
}

// Not on a terminal, tputs drops the delays.
std::string unpadded(const char* cap) {
  std::string s;
  unpadded_out = &s;
  tputs(cap, 1, append_byte);
  unpadded_out = nullptr;
  return s;
}

}  // namespace

std::set<std::string> entry_strings(const std::string& term, int rows, int cols) {
  std::set<std::string> out;
  int err = 0;
  if (setupterm(const_cast<char*>(term.c_str()), -1, &err) != OK) return out;
  std::vector<std::string> names(strnames, strnames + STRCOUNT);
  names.insert(names.end(), {"Ss", "Se"});  // the cursor shapes, an extension of the entry
  for (const std::string& name : names) {
    const char* cap = tigetstr(const_cast<char*>(name.c_str()));
    if (!cap || cap == reinterpret_cast<char*>(-1) || !*cap) continue;
    if (!std::strchr(cap, '%')) {
      out.insert(unpadded(cap));
      continue;
    }
    for (int a = 0; a < std::max({rows, cols, 16}); ++a)
      for (int b = 0; b < (name == "cup" ? cols : 1); ++b) out.insert(unpadded(tiparm(cap, a, b)));
  }
  del_curterm(cur_term);
  cur_term = nullptr;
  return out;
}

std::string filled_capability(const std::string& term, const std::string& name, int parameter) {
  int err = 0;
  if (setupterm(const_cast<char*>(term.c_str()), -1, &err) != OK) return "";
  const char* cap = tigetstr(const_cast<char*>(name.c_str()));
  std::string out;
  if (cap && cap != reinterpret_cast<char*>(-1) && *cap) out = unpadded(tiparm(cap, parameter));
  del_curterm(cur_term);
  cur_term = nullptr;
  return out;
}

}  // namespace test
