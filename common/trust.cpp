// The trust rule: owned by the user or root, written by no one else, in a directory no one else
// can rename files in.
#include "common/trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace common {

namespace {

namespace fs = std::filesystem;

bool trusted_owner(uid_t owner) {
  return owner == 0 || owner == geteuid();
}

std::string owner_reason(uid_t owner) {
  return "is owned by another user (uid " + std::to_string(owner) + ")";
}

// The directory of `file` when every user may rename or replace the names in it.
std::optional<fs::path> open_directory(const fs::path& file) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) return dir;
  return std::nullopt;
}

std::optional<std::string> file_reason(const struct stat& st) {
  if (!trusted_owner(st.st_uid)) return owner_reason(st.st_uid);
  if (st.st_mode & S_IWOTH) return "can be written by every user";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> distrust_reason(const fs::path& file) {
  struct stat link {};
  if (::lstat(file.c_str(), &link) != 0) return std::nullopt;
  return distrust_reason(file, link);
}

std::optional<std::string> distrust_reason(const fs::path& file, const struct stat& link) {
  if (auto dir = open_directory(file)) return "is in " + dir->string() + ", which every user can write to";
  // A link is as good as whoever could have made it point elsewhere.
  if (S_ISLNK(link.st_mode) && !trusted_owner(link.st_uid)) return owner_reason(link.st_uid);
  // What is not a link is looked at once; a link's target needs a look of its own.
  struct stat st = link;
  if (S_ISLNK(link.st_mode) && ::stat(file.c_str(), &st) != 0) return std::nullopt;
  if (auto reason = file_reason(st)) return reason;
  if (S_ISLNK(link.st_mode)) {
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    if (!ec)
      if (auto dir = open_directory(target))
        return "is a link into " + dir->string() + ", which every user can write to";
  }
  return std::nullopt;
}

}  // namespace common
