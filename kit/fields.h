// Internal to the kit: a field group, the masked data-entry fields attached to one window, and
// what run_fields edits. Programs define fields with define_field only.
#pragma once

#include <string>
#include <vector>

#include "kit/kit.h"

namespace kit::detail {

struct Field {
  int row = 0, col = 0;         // interior position of the first character
  std::string* text = nullptr;  // the caller's text; it must outlive run_fields
  std::string mask;             // one character per position
  Conversion conversion = Conversion::none;
  FieldCheck check;
  int help = 0;        // kept for a help system; this kit has none
  std::string start;   // what the field showed when defined: Esc brings it back
  std::string buffer;  // the text being edited, exactly mask.size() characters
};

struct FieldGroup {
  Handle window = 0;
  std::uint8_t idle_attr = 0x07;  // fields not being edited
  std::uint8_t edit_attr = 0x07;  // the field being edited
  std::vector<Field> fields;
};

// What a numeric field shows: the number right-aligned, leading zeros as blanks, "0" when empty.
// A text that is no plain number (a blank among the digits) is left as it is for the mask check.
std::string right_align_number(std::string_view text);

// Does mask character `m` take the typed character `c`? A blank is taken everywhere.
bool mask_accepts(char m, char c);

}  // namespace kit::detail
