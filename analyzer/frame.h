// The program's frame: command-line switches, the prefix prompt and its check, the fatal exit.
#pragma once

#include <span>
#include <string_view>

#include "analyzer/tarivon.h"

namespace analyzer {

// Unwinds to run_tarivon, which returns the code: nothing on the way is cleaned up.
struct FatalExit {
  int code;
};
// Writes the kit's error text between line breaks and ends the program with `code`, the way out
// when a window cannot open.
[[noreturn]] void window_failure(Tarivon& t, int code);

// Applies -c (CGA snow avoidance) and -b / -m (monochrome mapping), with '-' or '/', any case.
void parse_switches(kit::Kit& kit, std::span<const std::string_view> args);
// 0 accepts a prefix of 200 or more; below that the bell goes to standard output and 1 refuses it.
int check_prefix(Tarivon& t, std::string_view text);
// Shows the prefix-entry window and runs its field: 0 on Esc, else the prefix (200 or more).
int ask_prefix(Tarivon& t);

}  // namespace analyzer
