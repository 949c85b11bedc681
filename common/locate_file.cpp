// The data-file lookup: the name as given, then each directory of PATH in order; names from a
// configuration file also beside it; the installed data directory.
#include "common/locate_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/trust.h"

// The data directory relative to the program directory; the build sets it from its install
// directories.
#ifndef TARIVON_DATA_FROM_PROGRAM
#define TARIVON_DATA_FROM_PROGRAM "../share/tarivon"
#endif

namespace common {

namespace {

namespace fs = std::filesystem;

// What lstat says of `p` when it is a regular file or a link to one; nothing for anything else (a
// directory or a device is not a database). The trust rule reads the same status, so a plain file
// is looked at once.
std::optional<struct stat> regular_file_status(const fs::path& p) {
  struct stat link {};
  if (::lstat(p.c_str(), &link) != 0) return std::nullopt;
  if (S_ISREG(link.st_mode)) return link;
  struct stat target {};
  if (S_ISLNK(link.st_mode) && ::stat(p.c_str(), &target) == 0 && S_ISREG(target.st_mode)) return link;
  return std::nullopt;
}

std::string lowered(std::string_view name) {
  std::string s(name);
  std::transform(s.begin(), s.end(), s.begin(), common::ascii::to_lower);
  return s;
}

// The names in a directory, each beside its lower-case form, sorted by that and then by the
// name itself.
using Listing = std::vector<std::pair<std::string, std::string>>;

std::atomic<std::size_t> listings_made{0};
const Listing no_names;

// The names in `dir` as it is now; nothing when it cannot be opened.
std::optional<Listing> list_directory(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  ++listings_made;
  Listing names;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string entry = it->path().filename().string();
    names.emplace_back(lowered(entry), std::move(entry));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Lists each directory once per run, by its absolute path: a name that differs from a configured
// one only in case is looked for again on every search of a database, along every PATH
// directory, and a listing of a large bin directory costs far more than the search itself. A
// file of the exact name is always seen at once (it is looked for directly); one of another case
// that appears in a directory already listed is found on the next run.
const Listing& kept_listing_of(const fs::path& dir) {
  static std::mutex mutex;
  static std::map<std::string, Listing> listings;
  std::error_code ec;
  fs::path absolute = fs::absolute(dir.empty() ? fs::path(".") : dir, ec).lexically_normal();
  // "/a/b/." normalises to "/a/b/": without its trailing separator it is the same key as "/a/b".
  if (!absolute.has_filename() && absolute != absolute.root_path()) absolute = absolute.parent_path();
  const std::string key = ec ? dir.string() : absolute.string();
  std::lock_guard lock(mutex);
  if (auto at = listings.find(key); at != listings.end()) return at->second;
  // A directory that cannot be opened (not there yet, say) is tried again next time.
  std::optional<Listing> names = list_directory(dir);
  if (!names) return no_names;
  return listings.emplace(key, std::move(*names)).first->second;
}

// Whether a lookup may use the listing kept from earlier in the run, or must see the directory
// as it is now (a name the user has just typed, in a directory the program may have written to).
enum class Listed { kept, now };

// Whether a file the search comes upon may be used, and what is said of one that is not.
struct Trust {
  enum Rule { any, search, named } rule = any;  // named: the user's own word, used with a warning
  Distrusted* notes = nullptr;

  // `link`: what lstat said of the file.
  bool admits(const fs::path& file, const struct stat& link) const {
    if (rule == any) return true;
    std::optional<std::string> reason = distrust_reason(file, link);
    if (!reason) return true;
    if (notes)
      notes->push_back(file.string() + " " + *reason +
                       (rule == named ? ": used, as it is named" : ": passed over"));
    return rule == named;
  }
};

// The file `file_name` in `dir`: the exact name first, then a name that differs only in the case
// of its letters (files written on DOS come in any case). Of several such names the one that
// sorts first is taken, so the choice does not depend on the order of the directory. A file that
// `trust` does not admit is passed over.
std::optional<fs::path> find_in_directory(const fs::path& dir, const std::string& file_name,
                                          Listed listed = Listed::kept, const Trust& trust = {}) {
  fs::path exact = dir.empty() ? fs::path(file_name) : dir / file_name;
  if (const std::optional<struct stat> status = regular_file_status(exact)) {
    if (trust.admits(exact, *status)) return exact;
    return std::nullopt;  // another case of the same name would be the same hands' work
  }

  std::optional<Listing> fresh;
  if (listed == Listed::now) fresh = list_directory(dir);
  const Listing& names = listed == Listed::now ? (fresh ? *fresh : no_names) : kept_listing_of(dir);
  const std::string key = lowered(file_name);
  auto it = std::lower_bound(names.begin(), names.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  for (; it != names.end() && it->first == key; ++it) {
    fs::path candidate = dir.empty() ? fs::path(it->second) : dir / it->second;
    if (const std::optional<struct stat> status = regular_file_status(candidate))
      if (trust.admits(candidate, *status)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> locate_file(std::string_view name, const char* path_env, Distrusted* passed_over) {
  if (name.empty()) return std::nullopt;
  fs::path given{std::string(name)};
  std::string file_name = given.filename().string();
  // "dir/" and the like name no file; a wildcard would match many and means none here.
  if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
  if (file_name.find_first_of("*?") != std::string::npos) return std::nullopt;

  // An absolute name is the user's own word; a relative one is a search of the current directory.
  const Trust trust{Trust::search, passed_over};
  if (auto found = find_in_directory(given.parent_path(), file_name, Listed::kept,
                                     given.is_absolute() ? Trust{Trust::named, passed_over} : trust))
    return found;

  for (const fs::path& dir : path_directories(path_env))
    if (auto found = find_in_directory(dir, file_name, Listed::kept, trust)) return found;
  return std::nullopt;
}

std::vector<fs::path> path_directories(const char* path_env) {
  // PATH entries are separated by ':'. An empty entry (an empty PATH, "::", a leading or trailing
  // ':') would mean the current directory to a shell; here it is skipped, as the name as given
  // has already been tried, and a relative name must not turn up in the working directory by a
  // second route.
  std::vector<fs::path> dirs;
  if (path_env == nullptr) return dirs;
  std::string_view list(path_env);
  while (!list.empty()) {
    std::size_t colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (!dir.empty()) dirs.emplace_back(std::string(dir));
  }
  return dirs;
}

std::optional<fs::path> find_entry_in_any_case(const fs::path& dir, const std::string& file_name) {
  const fs::path exact = dir / file_name;
  std::error_code ec;
  if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
  const Listing& names = kept_listing_of(dir);
  const std::string key = lowered(file_name);
  auto it = std::lower_bound(names.begin(), names.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (it != names.end() && it->first == key) return dir / it->second;
  return std::nullopt;
}

std::optional<fs::path> find_in_any_case(const fs::path& name) {
  const std::string file_name = name.filename().string();
  if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
  return find_in_directory(name.parent_path(), file_name, Listed::now);
}

std::optional<fs::path> locate_file(std::string_view name) {
  return locate_file(name, std::getenv("PATH"));
}

std::optional<fs::path> locate_data_file(std::string_view name, const fs::path& config_directory,
                                         const char* path_env, Distrusted* passed_over) {
  if (auto found = locate_file(name, path_env, passed_over)) return found;
  const fs::path given{std::string(name)};
  if (config_directory.empty() || given.is_absolute()) return std::nullopt;
  const fs::path beside = config_directory / given;
  const std::string file_name = beside.filename().string();
  if (file_name.empty() || file_name == "." || file_name == "..") return std::nullopt;
  if (file_name.find_first_of("*?") != std::string::npos) return std::nullopt;
  return find_in_directory(beside.parent_path(), file_name, Listed::kept, Trust{Trust::search, passed_over});
}

std::optional<fs::path> locate_data_file(std::string_view name, const fs::path& config_directory,
                                         Distrusted* passed_over) {
  return locate_data_file(name, config_directory, std::getenv("PATH"), passed_over);
}

std::optional<fs::path> installed_data_directory() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec || program.empty()) return std::nullopt;
  return (program.parent_path() / TARIVON_DATA_FROM_PROGRAM).lexically_normal();
}

std::size_t directories_listed() {
  return listings_made;
}

}  // namespace common
