// A field of a database record shown to a user: tvquery's results and tvdb's CSV give the same
// text for the same bytes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tariff {

// The locality, prefix or band as a user sees it: up to the first NUL, trailing white space
// (padding, a line end a short line left in the field) removed, in UTF-8.
std::string field_text(std::string_view field);

template <std::size_t N>
std::string field_text(const std::array<char, N>& field) {
  return field_text(std::string_view(field.data(), N));
}

}  // namespace tariff
