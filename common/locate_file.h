// The data-file lookup: the name as given, then each directory of PATH in order.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace common {

// `path_env` is the value of PATH (nullptr when unset). Only regular files count.
std::optional<std::filesystem::path> locate_file(std::string_view name, const char* path_env);
std::optional<std::filesystem::path> locate_file(std::string_view name);  // reads PATH itself

}  // namespace common
