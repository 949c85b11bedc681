// A database record made from what a user typed.
#include "tariff/typed_record.h"

#include <algorithm>
#include <cstddef>

#include "common/ascii.h"
#include "tariff/bands.h"

namespace tariff {

namespace {

// Capitals for a to z only: a byte of code page 437 from 0x80 is no letter to change.
using common::ascii::to_upper;

}  // namespace

std::optional<char> typed_band(char c) {
  const char b = to_upper(c);
  if (!is_band(b)) return std::nullopt;
  return b;
}

common::PrefixRecord typed_record(std::string_view prefix, std::string_view locality, char band) {
  common::PrefixRecord r;
  constexpr auto locale_width = static_cast<std::size_t>(common::locale_width);
  for (std::size_t i = 0; i < locale_width; ++i)
    r.locale[i] = i < locality.size() ? to_upper(locality[i]) : ' ';
  prefix = prefix.substr(0, static_cast<std::size_t>(common::prefix_width));
  std::copy(prefix.begin(), prefix.end(), r.prefix.begin());
  r.band[0] = to_upper(band);
  return r;
}

}  // namespace tariff
