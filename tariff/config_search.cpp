// Finding a file of settings: the places in order, the trust rule, a file that cannot be read.
#include "tariff/config_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/locate_file.h"
#include "common/trust.h"
#include "tariff/config.h"

namespace tariff {

namespace {

namespace fs = std::filesystem;

// Finds the one file of settings to read and says where it looked. The environment is first
// gathered into a ConfigSearch, and a SettingsFile then gives the name wanted and how it may be
// named outright. locate_settings joins the two: a file named outright settles the matter alone,
// otherwise the directories are walked in order until one entry decides. Its answer has a path, a
// failure, or neither when nothing was found, and may carry warnings in each case. The functions
// for places and descriptions build help text from the same ConfigSearch without looking for the
// file.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The user's configuration directory: $XDG_CONFIG_HOME, which must be an absolute path to count,
// else ~/.config; nothing without either.
std::optional<fs::path> user_config_directory(const ConfigSearch& s) {
  // An empty value is not an absolute path either, so it falls through to HOME. With
  // XDG_CONFIG_HOME=conf and HOME=/home/u the result is /home/u/.config/tarivon.
  if (s.xdg_config_home && fs::path(*s.xdg_config_home).is_absolute())
    return fs::path(*s.xdg_config_home) / "tarivon";
  // An empty HOME must not count: it would give .config/tarivon relative to the current directory.
  if (s.home && !s.home->empty()) return fs::path(*s.home) / ".config" / "tarivon";
  return std::nullopt;
}

std::string as_directory(const fs::path& dir) {
  std::string text = dir.string();
  if (!text.ends_with('/')) text += '/';
  return text;
}

// The directories searched after the file named outright, in order ("" is the current one).
std::vector<fs::path> searched_directories(const ConfigSearch& s) {
  std::vector<fs::path> dirs = {fs::path()};
  for (fs::path& dir : common::path_directories(s.path ? s.path->c_str() : nullptr))
    dirs.push_back(std::move(dir));
  if (auto user = user_config_directory(s)) dirs.push_back(*user);
  // An empty path stands for the current directory in this list, so an empty setting is left out
  // rather than searched as that.
  if (!s.system_directory.empty()) dirs.push_back(s.system_directory);
  if (s.installed_directory && !s.installed_directory->empty()) dirs.push_back(*s.installed_directory);
  return dirs;
}

// Why `file` cannot be read, or nothing when it can.
std::optional<std::string> unreadable(const fs::path& file) {
  // The kind of file is checked before the open, because opening a FIFO for reading can wait for a
  // writer. The open itself then tests whether this process may read the file.
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (ec) return ec.message();
  if (fs::is_directory(st)) return "is a directory";
  if (!fs::is_regular_file(st)) return "is not a regular file";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return std::nullopt;
}

}  // namespace

ConfigSearch ConfigSearch::from_environment() {
  ConfigSearch s;
  s.path = env("PATH");
  s.tarivon_cfg = env("TARIVON_CFG");
  s.xdg_config_home = env("XDG_CONFIG_HOME");
  s.home = env("HOME");
  // A variable set to nothing leaves the default system directory in place.
  if (auto system = env("TARIVON_SYSTEM_DIR"); system && !system->empty()) s.system_directory = *system;
  s.installed_directory = common::installed_data_directory();
  return s;
}

SettingsFile configuration_file(const ConfigSearch& search) {
  return {config_file_name, "TARIVON_CFG", search.tarivon_cfg, std::nullopt};
}

SettingsFile beside_configuration(const ConfigSearch& search, std::string_view name) {
  // `named` stays empty even when TARIVON_CFG is set: that value names the configuration, not this
  // file, so the lookup goes by directories.
  SettingsFile file{name, "TARIVON_CFG", std::nullopt, std::nullopt};
  if (search.tarivon_cfg && !search.tarivon_cfg->empty()) {
    // /srv/t/my.cfg gives /srv/t. A bare my.cfg has an empty parent path, which becomes "." for
    // the current directory.
    file.first_directory = fs::path(*search.tarivon_cfg).parent_path();
    if (file.first_directory->empty()) file.first_directory = ".";
  }
  return file;
}

Located locate_settings(const ConfigSearch& search, const SettingsFile& file) {
  Located result;
  if (file.named && !file.named->empty()) {
    const fs::path named(*file.named);
    // A named file that cannot be read ends the lookup; the directories are not tried in its
    // place.
    if (auto why = unreadable(named)) {
      result.failure = std::string(file.variable) + "=" + named.string() + ": " + *why;
    } else {
      if (auto reason = common::distrust_reason(named))
        result.warnings.push_back(named.string() + " " + *reason + ": used, as $" +
                                  std::string(file.variable) + " names it");
      result.path = named;
    }
    return result;
  }
  std::vector<fs::path> dirs = searched_directories(search);
  if (file.first_directory) dirs.insert(dirs.begin(), *file.first_directory);
  for (const fs::path& dir : dirs) {
    std::optional<fs::path> found = common::find_entry_in_any_case(dir, std::string(file.name));
    if (!found) continue;
    std::error_code ec;
    if (fs::symlink_status(*found, ec).type() == fs::file_type::symlink && !fs::exists(*found, ec))
      continue;  // a link to nothing holds no file
    // Trust is tested before readability. The other way round, an unreadable file of another user
    // in a PATH directory would end the lookup with a failure instead of being passed over.
    if (auto reason = common::distrust_reason(*found)) {
      result.warnings.push_back(found->string() + " " + *reason + ": passed over");
      continue;
    }
    if (auto why = unreadable(*found)) {
      result.failure = found->string() + ": " + *why;
      return result;
    }
    result.path = std::move(*found);
    return result;
  }
  // Neither path nor failure is set here, which is how callers tell "not found" from "cannot be
  // read"; warnings about files passed over still go back.
  return result;
}

Located locate_configuration(const ConfigSearch& search) {
  return locate_settings(search, configuration_file(search));
}

std::vector<ConfigPlace> settings_places(const ConfigSearch& s, const SettingsFile& file) {
  const std::optional<fs::path> user = user_config_directory(s);
  return {
      {"the file $" + std::string(file.variable) + " names",
       file.named && !file.named->empty() ? *file.named : "not set"},
      {"the current directory", ""},
      {"each directory of PATH", ""},
      {"$XDG_CONFIG_HOME/tarivon/, else ~/.config/tarivon/", user ? as_directory(*user) : "not set"},
      {as_directory(s.system_directory), ""},
      {"the installed data directory",
       s.installed_directory ? as_directory(*s.installed_directory) : "not known"},
  };
}

std::vector<ConfigPlace> configuration_places(const ConfigSearch& search) {
  return settings_places(search, configuration_file(search));
}

std::string describe_places(const std::vector<ConfigPlace>& places, std::string_view indent) {
  std::string text;
  for (const ConfigPlace& place : places) {
    text.append(indent).append(place.what);
    if (!place.now.empty()) text.append(": ").append(place.now);
    text += '\n';
  }
  return text;
}

std::string describe_configuration_places(const ConfigSearch& search, std::string_view indent) {
  return describe_places(configuration_places(search), indent);
}

}  // namespace tariff
