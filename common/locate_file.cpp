// The data-file lookup: the name as given, then each directory of PATH in order.
#include "common/locate_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

namespace common {

namespace {

namespace fs = std::filesystem;

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);  // follows links; a directory or a device is not a database
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The file `file_name` in `dir`: the exact name first, then a name that differs only in the case
// of its letters (files written on DOS come in any case). Of several such names the one that
// sorts first is taken, so the choice does not depend on the order of the directory.
std::optional<fs::path> find_in_directory(const fs::path& dir, const std::string& file_name) {
  fs::path exact = dir.empty() ? fs::path(file_name) : dir / file_name;
  if (is_regular(exact)) return exact;

  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    if (!same_name_ignoring_case(entry, file_name)) continue;
    if (!is_regular(dir.empty() ? fs::path(entry) : dir / entry)) continue;
    if (!best || entry < *best) best = entry;
  }
  if (!best) return std::nullopt;
  return dir.empty() ? fs::path(*best) : dir / *best;
}

}  // namespace

std::optional<fs::path> locate_file(std::string_view name, const char* path_env) {
  if (name.empty()) return std::nullopt;
  fs::path given{std::string(name)};
  std::string file_name = given.filename().string();
  // "dir/" and the like name no file; a wildcard would match many and means none here.
  if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
  if (file_name.find_first_of("*?") != std::string::npos) return std::nullopt;

  if (auto found = find_in_directory(given.parent_path(), file_name)) return found;

  // PATH entries are separated by ':'. An empty entry (an empty PATH, "::", a leading or trailing
  // ':') would mean the current directory to a shell; here it is skipped, as the name as given
  // has already been tried, and a relative name must not turn up in the working directory by a
  // second route.
  if (path_env == nullptr) return std::nullopt;
  std::string_view list(path_env);
  while (!list.empty()) {
    std::size_t colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (dir.empty()) continue;
    if (auto found = find_in_directory(fs::path(std::string(dir)), file_name)) return found;
  }
  return std::nullopt;
}

std::optional<fs::path> find_in_any_case(const fs::path& name) {
  const std::string file_name = name.filename().string();
  if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
  return find_in_directory(name.parent_path(), file_name);
}

std::optional<fs::path> locate_file(std::string_view name) {
  return locate_file(name, std::getenv("PATH"));
}

}  // namespace common
