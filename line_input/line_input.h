// The masked line input of the console tools: a quoted prompt, then one mask character per position.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "line_input/console.h"

namespace kit {

constexpr int line_entered = 0;  // Enter ended the entry
constexpr int line_escaped = 1;  // Escape ended it, or the input ended; the buffer is empty
constexpr int line_invalid = 2;  // the format proved invalid; the buffer is empty

// Shows the prompt, takes keys until Enter or Escape and leaves the entry in `buffer`.
// The end of input (read_key -1) ends the entry as Escape does, whatever option E says.
int line_input(Console& console, std::string& buffer, std::string_view format);

// The rules of the mask characters and options, for the tools and their tests.
constexpr std::string_view reserved_chars = "*?;,=+<>|/[]\"";
// Whether `mask` takes the character c; nothing when `mask` is not a mask character.
std::optional<bool> mask_takes(char mask, unsigned char c);
// Mixed case: upper case first in the text or behind a blank , - . / or _, else lower case.
unsigned char mixed_case(std::string_view text_before, unsigned char c);

}  // namespace kit
