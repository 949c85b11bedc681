// The masked line input of the console tools: a quoted prompt, then one mask character per position.
#pragma once

#include <string>
#include <string_view>

#include "kit/console.h"

namespace kit {

constexpr int line_entered = 0;  // Enter ended the entry
constexpr int line_escaped = 1;  // Escape ended it; the buffer is empty
constexpr int line_invalid = 2;  // the format proved invalid; the buffer is empty

int line_input(Console& console, std::string& buffer, std::string_view format);

}  // namespace kit
