// The kit's error codes and their texts.
#pragma once

#include <string_view>

namespace kit {

constexpr int err_none = 0;
constexpr int err_escape = 1;
constexpr int err_memory = 2;
constexpr int err_not_found = 3;
constexpr int err_stack_empty = 4;
constexpr int err_coordinates = 5;
constexpr int err_option = 6;  // a screen option this display cannot take
constexpr int err_too_long = 8;
constexpr int err_box_type = 9;

std::string_view error_text(int code);

}  // namespace kit
