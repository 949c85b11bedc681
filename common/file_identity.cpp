// Owner, mode and extended attributes carried from a file to its copy.
#include "common/file_identity.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace common {

namespace {

// The names of the file's extended attributes, each NUL-ended; empty where the file system has none.
bool attribute_names(int fd, std::string& names) {
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    // Without attribute support this counts as success: `names` stays as the caller passed it,
    // empty in take_identity.
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      // The list may have shrunk between the two calls, so the unused tail is cut off.
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grew meanwhile: again
  }
}

// An attribute that vanishes after its name was listed makes this false, and take_identity with
// it.
bool copy_attribute(int copy, int original, const char* name) {
  std::vector<char> value;
  for (;;) {
    const ssize_t size = ::fgetxattr(original, name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(original, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
  }
  // Flags of 0 create the attribute or replace its value, so one the copy already has needs no
  // removal first.
  return ::fsetxattr(copy, name, value.data(), value.size(), 0) == 0;
}

// Compares whole names, so "user.a" is not found in a list holding just "user.ab".
bool listed(std::string_view names, std::string_view name) {
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    if (names.substr(at, end - at) == name) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

// Nothing is rolled back on failure: the copy keeps whatever was applied before the step that
// failed.
bool take_identity(int copy, int original, const struct stat& st) {
  struct stat now {};
  if (::fstat(copy, &now) != 0) return false;
  if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(copy, st.st_uid, st.st_gid) != 0)
    return false;
  if (::fchmod(copy, st.st_mode & 07777) != 0) return false;  // after fchown, which may clear set-id bits
  std::string wanted, inherited;
  if (!attribute_names(original, wanted) || !attribute_names(copy, inherited)) return false;
  // Steps from name to name past each NUL: in "user.a\0user.b\0", `at` goes 0, 7, 14, and 14 is
  // the size. Removals leave this list, read beforehand, unchanged.
  for (std::size_t at = 0; at < inherited.size(); at = inherited.find('\0', at) + 1)
    if (!listed(wanted, inherited.c_str() + at) && ::fremovexattr(copy, inherited.c_str() + at) != 0)
      return false;
  for (std::size_t at = 0; at < wanted.size(); at = wanted.find('\0', at) + 1)
    if (!copy_attribute(copy, original, wanted.c_str() + at)) return false;
  return true;
}

}  // namespace common
