// Whether a file that a search came upon may be used: a file another user controls is not.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

namespace common {

// Why `file`, as found, is in another user's hands: it (or the symbolic link it was found by) is
// owned by a user other than the one running the program and root, it can be written by every
// user, or it lies in a directory that every user can write to and that is not sticky (in a
// sticky one, as /tmp, only the owner of a name can replace it, and the owner is checked). The
// reason reads after the file's name: "is owned by another user (uid 1000)". Nothing when the file
// is trusted, or when it cannot be looked at (the open that follows says why).
std::optional<std::string> distrust_reason(const std::filesystem::path& file);
// The same, given what lstat said of `file` a moment ago, for a search that has just looked at it.
std::optional<std::string> distrust_reason(const std::filesystem::path& file, const struct stat& link);

}  // namespace common
