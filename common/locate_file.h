// The data-file lookup: the name as given, then each directory of PATH in order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// What a lookup said of each file of another user's (see distrust_reason) that it came upon:
// "<file> <why>: passed over", or for one named outright "<file> <why>: used, as it is named".
using Distrusted = std::vector<std::string>;

// The path of the file `name` names: the name as given, then each directory of `path_env` (the
// value of PATH, ':' separated, nullptr when unset) in order with the name's own directory part
// replaced. In each directory the exact file name counts first, then one differing only in the
// case of its letters. Only regular files count. Nothing for an empty name, a name without a file
// name part, or one holding '*' or '?'. Empty PATH entries are skipped (they do not stand for the
// working directory). A file the search comes upon that another user controls (distrust_reason)
// is passed over, and said so in `passed_over` when given; an absolute name found as given is
// the user's own word and is used whoever controls it, with a note all the same.
std::optional<std::filesystem::path> locate_file(std::string_view name, const char* path_env,
                                                 Distrusted* passed_over = nullptr);
std::optional<std::filesystem::path> locate_file(std::string_view name);  // reads PATH itself

// The directories of `path_env` (the value of PATH, nullptr when unset) in order, the empty
// entries left out.
std::vector<std::filesystem::path> path_directories(const char* path_env);

// What `file_name` names in `dir`, whatever it is (a file, a directory, a link to nothing): the
// exact name first, then one differing only in case. For a lookup that must tell a name that is
// not there from one that is there and cannot be used.
std::optional<std::filesystem::path> find_entry_in_any_case(const std::filesystem::path& dir,
                                                            const std::string& file_name);

// The regular file `name` names in its own directory alone: the exact name first, then one
// differing only in the case of its letters (of several, the first in sort order). Nothing when
// there is none. The directory is listed as it is now, never from a listing kept earlier in the
// run, since the program may have written to it since.
std::optional<std::filesystem::path> find_in_any_case(const std::filesystem::path& name);

// A data file named in a configuration file: locate_file first; when that finds nothing, a
// relative name is taken relative to `config_directory` (the directory of the configuration file
// that named it; empty for none), its file name matching in any case there too. An absolute name
// that locate_file does not find is not looked for further. Files of another user's are passed
// over everywhere but in an absolute name, as locate_file does.
std::optional<std::filesystem::path> locate_data_file(std::string_view name,
                                                      const std::filesystem::path& config_directory,
                                                      const char* path_env,
                                                      Distrusted* passed_over = nullptr);
std::optional<std::filesystem::path> locate_data_file(std::string_view name,
                                                      const std::filesystem::path& config_directory,
                                                      Distrusted* passed_over = nullptr);

// The directory of the installed sample data, found from the running program's own location (the
// data directory relative to the program directory, as the build installs them), so that a moved
// or unpacked installation finds it too. Nothing when the program's location is not known.
std::optional<std::filesystem::path> installed_data_directory();

// How many directories the lookup has listed in this run, for the case-insensitive match. Each
// directory is listed at most once: a file whose name differs from the one asked for only in case
// and that appears in a directory after its listing is not seen until the next run.
std::size_t directories_listed();

}  // namespace common
