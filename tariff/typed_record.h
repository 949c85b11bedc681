// A database record made from what a user typed: at tventry's prompts or in a CSV row for tvdb
// import. Both write the same record for the same text.
#pragma once

#include <optional>
#include <string_view>

#include "common/prefix_db.h"

namespace tariff {

// The band of one typed character: '*', 'B', 'C' or 'D', a small b, c or d taken as its capital;
// nothing for any other.
std::optional<char> typed_band(char c);

// The locality in capitals (a to z; every other byte as it is) and padded with blanks to 23
// characters, cut there when longer; the prefix as typed, at most three characters; the band in
// capitals. The fields are checked by the caller: this only lays them out.
common::PrefixRecord typed_record(std::string_view prefix, std::string_view locality, char band);

}  // namespace tariff
