// What a file is besides its bytes: owner, mode, ACL entries and extended attributes, given to the
// copy that is to take its place.
#pragma once

#include <sys/stat.h>

namespace common {

// Gives `copy` the owner and mode of the file `st` describes and every extended attribute of the
// file open on `original` (POSIX ACLs are such attributes), and takes from it any the original
// lacks (a directory's default ACL, inherited). False when any of it cannot be given.
bool take_identity(int copy, int original, const struct stat& st);

}  // namespace common
