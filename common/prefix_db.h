// The prefix database: fixed-width records of locality, prefix and band, and the search of one file.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

#include "common/dos_text.h"

namespace common {

constexpr int locale_width = 23;
constexpr int prefix_width = 3;
constexpr int record_width = locale_width + prefix_width + 1;  // before the line end

// Three NUL-terminated fields, as read: nothing trimmed, a line end kept where a read took one.
struct PrefixRecord {
  std::array<char, locale_width + 1> locale{};
  std::array<char, prefix_width + 1> prefix{};
  std::array<char, 2> band{};
};

// The next record by four bounded reads (23, 3, 1, 1 characters, each stopping after a line end).
// False at the end of the data before any character, or on a read error.
bool read_record(DosTextIn& in, PrefixRecord& record);

// The locality and prefix up to their NULs, the band's first byte, a line end. False when it failed.
bool write_record(DosTextOut& out, const PrefixRecord& record);

// Searches one database, named as configured (looked up with locate_data_file, beside the
// configuration in `config_directory` when it is not found otherwise; empty: none), for a prefix
// compared as a whole string; the first equal record wins and is left in current_record.
// Not found when the file cannot be located or opened (current_record then untouched) or holds no
// such record. Each search reads its file once from the start, starting from a blank record, so
// nothing of an earlier search in another file can make a record match.
bool find_prefix(std::string_view prefix, std::string_view file_name, PrefixRecord& current_record,
                 const std::filesystem::path& config_directory = {});

}  // namespace common
