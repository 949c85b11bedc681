// TARIVON.CFG: a database name per area code and the rate table, read once at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_text.h"
#include "tariff/area_codes.h"
#include "tariff/bands.h"
#include "tariff/config_search.h"
#include "tariff/periods.h"

namespace tariff {

constexpr std::string_view config_file_name = "TARIVON.CFG";
// Written to standard output by the caller when open_configuration gives nothing; exit code 1.
constexpr std::string_view config_missing_message = "\nCould not find TARIVON.CFG configuration file!\n";

// The lines of the file: a database per area code, in the order of area_codes, then the rates:
// band by band, the first-minute rate of each period, then the additional-minute rate of each.
constexpr int database_line_count = static_cast<int>(area_count);
constexpr int rates_per_band = 2 * period_count;
constexpr int config_line_count = database_line_count + band_count * rates_per_band;
constexpr std::size_t config_line_size = 80;  // a line buffer: 79 characters and the NUL

// Rates in cents, indexed [period][band index]; all 0 until the file is read.
struct RateTable {
  std::array<std::array<float, band_count>, period_count> first_minute{};
  std::array<std::array<float, band_count>, period_count> additional_minute{};
};

struct Configuration {
  std::array<std::string, area_count> database_names;  // in area_codes order; empty: no database
  RateTable rates;
  std::vector<int> infinite_rate_lines;  // rate lines whose number is beyond the range of a float
  // Where the file was found: a database name found nowhere else is looked for beside it.
  std::filesystem::path directory;
};

// The configuration file, open, and where it was found.
struct ConfigurationFile {
  common::DosTextIn in;
  std::filesystem::path path;
};

// What open_configuration found: the file, or why there is none (no `failure`: not found), and
// the files of other users it passed over or used.
struct ConfigurationLookup {
  std::optional<ConfigurationFile> file;
  std::optional<std::string> failure;
  std::vector<std::string> warnings;
};

// Finds TARIVON.CFG (locate_configuration) and opens it.
ConfigurationLookup open_configuration(const ConfigSearch& search = ConfigSearch::from_environment());

// Reads the next line (at most 79 characters, the line end kept when it was reached) into `line`
// and gives the position of its first '=', or nothing when it has none. At the end of the data
// the line is empty.
std::optional<std::size_t> read_config_line(common::DosTextIn& in, std::string& line);

// The value of a rate line parsed as a decimal number of cents rounded to float (a number beyond
// the largest float is infinite, as the rounding makes it); nothing when it does not begin with
// digits, or a point and a digit, after an optional sign ("inf" and "nan" are no numbers).
std::optional<float> parse_rate(std::string_view value);

// Reads the config_line_count lines into a fresh configuration and closes the file. Lines missing at the end
// of a short file count as lines without '='; a read that fails ends the lines as the end would.
Configuration read_configuration(common::DosTextIn file);
// The same for the file found, keeping its directory; but a read that fails is no short file: nothing,
// with `failure` set to its name and why, as ConfigurationLookup::failure says it.
std::optional<Configuration> read_configuration(ConfigurationFile file, std::string& failure);

// The database of area code area_codes[area], open at its start: its name as configured located
// (locate_data_file, beside the configuration as the last place); nothing when it has none, or
// when it cannot be found or opened. What the lookup said of files of other users it passed over
// or used goes to `warnings` when given.
std::optional<common::DosTextIn> open_database(const Configuration& config, std::size_t area,
                                               std::vector<std::string>* warnings = nullptr);

// Empties each name (in the order of area_codes) whose database open_database cannot open, and
// gathers in `warnings` what the lookup said of files of other users.
void check_databases(Configuration& config, std::vector<std::string>* warnings = nullptr);

}  // namespace tariff
