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

// Where TARIVON.CFG is looked for, in this order: the current directory and each directory of
// PATH (locate_file), then the file $TARIVON_CFG names, $XDG_CONFIG_HOME/tarivon/ (when that is
// unset, empty or relative: ~/.config/tarivon/), the system directory /etc/tarivon/ and the
// installed data directory beside the program. In each directory the name matches in any case.
// from_environment() reads the real ones; tests set their own.
struct ConfigSearch {
  std::optional<std::string> path;             // PATH
  std::optional<std::string> tarivon_cfg;      // TARIVON_CFG
  std::optional<std::string> xdg_config_home;  // XDG_CONFIG_HOME
  std::optional<std::string> home;             // HOME
  std::filesystem::path system_directory = "/etc/tarivon";
  std::optional<std::filesystem::path> installed_directory;

  static ConfigSearch from_environment();
};

// One place of the search, for help texts and messages: what it is, and the path it stands for
// now ("not set" when it stands for none; empty where `what` says it all).
struct ConfigPlace {
  std::string what;
  std::string now;
};

// The places in the order they are tried.
std::vector<ConfigPlace> configuration_places(const ConfigSearch& search);

// The places as lines of text, each behind `indent`: what it is, then ": " and the path it
// stands for now where that is not said already.
std::string describe_configuration_places(const ConfigSearch& search, std::string_view indent);

// The first TARIVON.CFG of the places, or nothing. Another file beside it (PERIODS.CFG) is looked
// for in the same places under its own name; for $TARIVON_CFG, in the directory of the file it names.
std::optional<std::filesystem::path> locate_configuration(const ConfigSearch& search,
                                                          std::string_view file_name = config_file_name);

// The configuration file, open, and where it was found.
struct ConfigurationFile {
  common::DosTextIn in;
  std::filesystem::path path;
};

// Finds TARIVON.CFG and opens it; nothing when it cannot be found or the file found cannot be
// opened.
std::optional<ConfigurationFile> open_configuration(
    const ConfigSearch& search = ConfigSearch::from_environment());

// Reads the next line (at most 79 characters, the line end kept when it was reached) into `line`
// and gives the position of its first '=', or nothing when it has none. At the end of the data
// the line is empty.
std::optional<std::size_t> read_config_line(common::DosTextIn& in, std::string& line);

// The value of a rate line parsed as a decimal number of cents rounded to float (a number beyond
// the largest float is infinite, as the rounding makes it); nothing when it does not begin with
// digits, or a point and a digit, after an optional sign ("inf" and "nan" are no numbers).
std::optional<float> parse_rate(std::string_view value);

// Reads the config_line_count lines into a fresh configuration and closes the file. Lines missing at the end
// of a short file count as lines without '='.
Configuration read_configuration(common::DosTextIn file);
Configuration read_configuration(ConfigurationFile file);  // and keeps its directory

// The database of area code area_codes[area], open at its start: its name as configured located
// (locate_data_file, beside the configuration as the last place); nothing when it has none, or
// when it cannot be found or opened.
std::optional<common::DosTextIn> open_database(const Configuration& config, std::size_t area);

// Empties each name (in the order of area_codes) whose database open_database cannot open.
void check_databases(Configuration& config);

}  // namespace tariff
