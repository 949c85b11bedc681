// The data-file lookup: the name as given, then each directory of PATH in order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace common {

// The path of the file `name` names: the name as given, then each directory of `path_env` (the
// value of PATH, ':' separated, nullptr when unset) in order with the name's own directory part
// replaced. In each directory the exact file name counts first, then one differing only in the
// case of its letters. Only regular files count. Nothing for an empty name, a name without a file
// name part, or one holding '*' or '?'. Empty PATH entries are skipped (they do not stand for the
// working directory).
std::optional<std::filesystem::path> locate_file(std::string_view name, const char* path_env);
std::optional<std::filesystem::path> locate_file(std::string_view name);  // reads PATH itself

// The regular file `name` names in its own directory alone: the exact name first, then one
// differing only in the case of its letters (of several, the first in sort order). Nothing when
// there is none. The directory is listed as it is now, never from a listing kept earlier in the
// run, since the program may have written to it since.
std::optional<std::filesystem::path> find_in_any_case(const std::filesystem::path& name);

// A data file named in a configuration file: locate_file first; when that finds nothing, a
// relative name is taken relative to `config_directory` (the directory of the configuration file
// that named it; empty for none), its file name matching in any case there too. An absolute name
// that locate_file does not find is not looked for further.
std::optional<std::filesystem::path> locate_data_file(std::string_view name,
                                                      const std::filesystem::path& config_directory,
                                                      const char* path_env);
std::optional<std::filesystem::path> locate_data_file(std::string_view name,
                                                      const std::filesystem::path& config_directory);

// The directory of the installed sample data, found from the running program's own location (the
// data directory relative to the program directory, as the build installs them), so that a moved
// or unpacked installation finds it too. Nothing when the program's location is not known.
std::optional<std::filesystem::path> installed_data_directory();

// How many directories the lookup has listed in this run, for the case-insensitive match. Each
// directory is listed at most once: a file whose name differs from the one asked for only in case
// and that appears in a directory after its listing is not seen until the next run.
std::size_t directories_listed();

}  // namespace common
