// The area codes the system serves, in the two orders the programs use them in.
//
// This table is the one place an area code is written down: the count of database lines in
// TARIVON.CFG, the tables of the tools, their messages and help texts all follow from it. An area
// code more needs, besides its number here and its place in search_order:
// - data: its database and its line in data/TARIVON.CFG, both written by data/generate.py (AREAS,
//   DATABASES); every TARIVON.CFG in use needs the new database line before its rates;
// - the analyzer's layout: a find opens at the left, the right, then the centre of the screen
//   (show_lookup_results in analyzer/results.cpp), so a fourth find would cover the third, and the
//   Current Databases window (analyzer/screens.cpp) has rows for four. Both say so in a
//   static_assert that stops the build until the layout is decided.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace tariff {

constexpr std::size_t area_count = 3;

// The order of the configuration file's database lines, of the start-up check of the databases and
// of the database window: 312, 708, 815.
constexpr std::array<int, area_count> area_codes = {312, 708, 815};

// The order a prefix is searched in, 708, 312, 815: each search's area code as its position in
// area_codes. The first find is the one shown on the left.
constexpr std::array<std::size_t, area_count> search_order = {1, 0, 2};

// The place in the search of the area code at `file_index` in area_codes.
constexpr std::size_t search_position(std::size_t file_index) {
  for (std::size_t k = 0; k < area_count; ++k)
    if (search_order[k] == file_index) return k;
  return area_count;
}

// The position in area_codes of an area code; nothing for one the system does not serve.
constexpr std::optional<std::size_t> area_index(int area_code) {
  for (std::size_t i = 0; i < area_count; ++i)
    if (area_codes[i] == area_code) return i;
  return std::nullopt;
}

// Every area code is searched exactly once.
static_assert([] {
  for (std::size_t i = 0; i < area_count; ++i)
    if (search_order[search_position(i)] != i) return false;
  return true;
}());

}  // namespace tariff
