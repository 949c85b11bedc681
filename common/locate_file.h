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

// How many directories the lookup has listed in this run, for the case-insensitive match. Each
// directory is listed at most once: a file whose name differs from the one asked for only in case
// and that appears in a directory after its listing is not seen until the next run.
std::size_t directories_listed();

}  // namespace common
