// The data-file lookup: the name as given, then each directory of PATH in order.
#pragma once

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
// there is none.
std::optional<std::filesystem::path> find_in_any_case(const std::filesystem::path& name);

}  // namespace common
