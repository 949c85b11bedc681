// Where TARIVON.CFG and the other files of settings are looked for, and which of them is used.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tariff {

// The system's directory of settings, unless TARIVON_SYSTEM_DIR names another: the test suite
// points it at a scratch directory so that the machine's own configuration takes no part.
constexpr std::string_view default_system_directory = "/etc/tarivon";

// What a lookup reads from the environment. from_environment() reads the real one; tests set
// their own.
struct ConfigSearch {
  std::optional<std::string> path;                                   // PATH
  std::optional<std::string> tarivon_cfg;                            // TARIVON_CFG
  std::optional<std::string> xdg_config_home;                        // XDG_CONFIG_HOME
  std::optional<std::string> home;                                   // HOME
  std::filesystem::path system_directory{default_system_directory};  // TARIVON_SYSTEM_DIR
  std::optional<std::filesystem::path> installed_directory;

  static ConfigSearch from_environment();
};

// A file of settings: its name, and the environment variable that names the file outright.
struct SettingsFile {
  std::string_view name;             // TARIVON.CFG
  std::string_view variable;         // TARIVON_CFG
  std::optional<std::string> named;  // the variable's value
  // A directory searched before the others, where no variable names the file itself.
  std::optional<std::filesystem::path> first_directory;
};

// TARIVON.CFG, named outright by $TARIVON_CFG.
SettingsFile configuration_file(const ConfigSearch& search);
// A file kept beside TARIVON.CFG, as PERIODS.CFG: the same places, the directory of the file
// $TARIVON_CFG names standing first, where that file stands for TARIVON.CFG.
SettingsFile beside_configuration(const ConfigSearch& search, std::string_view name);

// Where a file of settings is looked for, in this order: the file its variable names, when that
// is set and not empty (the user's word comes first), or else its first directory; the current
// directory; each directory of
// PATH; $XDG_CONFIG_HOME/tarivon/ (when that is unset, empty or relative: ~/.config/tarivon/);
// the system directory; the installed data directory beside the program. In each directory the
// name matches in any case.
//
// The first place holding the name decides: a file found there that another user controls
// (common::distrust_reason) is passed over with a warning, so that a file planted in a directory
// on someone's PATH cannot choose their rates and databases; a file found that cannot be read is
// a failure, never passed over for the next place. The file the variable names is used even when
// another user controls it (with the same warning), and is a failure when it is missing or cannot
// be read.
struct Located {
  std::optional<std::filesystem::path> path;  // the file to read
  std::optional<std::string> failure;         // "<file>: <why>" for the file that had to be used
  std::vector<std::string> warnings;          // "<file> <why>: passed over" and the like
};
Located locate_settings(const ConfigSearch& search, const SettingsFile& file);
Located locate_configuration(const ConfigSearch& search);

// The trust rule in a few lines, for the programs' --help, after the places.
constexpr std::string_view trust_rule_text =
    "A file found in these places or along PATH that another user controls (owned by someone else\n"
    "than you or root, writable by every user, or in a directory every user can write to that is\n"
    "not sticky) is passed over with a warning, so that nobody can choose your rates by planting a\n"
    "file on your PATH; the same goes for the databases. A file named by TARIVON_CFG or by its\n"
    "whole path is used all the same, with the warning.\n";

// One place of the search, for help texts and messages: what it is, and the path it stands for
// now ("not set" when it stands for none; empty where `what` says it all).
struct ConfigPlace {
  std::string what;
  std::string now;
};

// The places in the order they are tried.
std::vector<ConfigPlace> settings_places(const ConfigSearch& search, const SettingsFile& file);
std::vector<ConfigPlace> configuration_places(const ConfigSearch& search);

// The places as lines of text, each behind `indent`: what it is, then ": " and the path it
// stands for now where that is not said already.
std::string describe_places(const std::vector<ConfigPlace>& places, std::string_view indent);
std::string describe_configuration_places(const ConfigSearch& search, std::string_view indent);

}  // namespace tariff
