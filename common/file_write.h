// The small pieces of writing a file that every writer shares: whole writes, syncs, and the
// advisory lock that keeps two runs off one file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

namespace common {

// Writes all of `bytes` to `fd`, going on after a signal or a short write. False, errno set, when
// a write fails (EIO for one that writes nothing).
bool write_all(int fd, std::string_view bytes);

// Syncs the directory that holds the name `dir` (a directory's own name); false when it fails.
bool sync_directory(const std::string& dir);

// The directory part of `name` ("." for none), and the last part.
std::string directory_of(const std::string& name);
std::string base_name_of(const std::string& name);

// The file's name as the kernel found it when it opened `fd`: symbolic links followed.
std::string name_of_open_file(int fd);

// Where `name` leads once every symbolic link on its way is followed, the links in its directory
// parts as well as the chain at its end: where a file that does not exist yet will be made. Empty
// when one of those links was planted by another user in a directory open to all with the sticky
// bit (/tmp): followed, it could make this run write whatever that user points it at. The kernel
// refuses such links itself only where fs.protected_symlinks is on. What it gives holds no link
// the check has not seen: open it with O_NOFOLLOW, so that a link planted there in the meantime
// is refused too.
std::string follow_links(const std::string& name);

// Whether the file `st` describes, standing as `name` (no link on the way: see follow_links), is
// another user's in a directory open to all with the sticky bit (/tmp), and not the directory
// owner's either: a file that user may have put there for this run to write into, and can read
// and change after it. The kernel refuses to open such a file for creating only where
// fs.protected_regular is on; a writer asks this of what it opened.
bool planted_in_open_directory(const std::string& name, const struct stat& st);

// How long a run waits for another that is writing the same file before it gives up.
inline constexpr std::chrono::milliseconds lock_patience{1500};

enum class Locked { yes, busy, failed };

// Opens `name` with `flags` (O_CLOEXEC added) and takes an exclusive advisory lock on the file,
// waiting up to `patience` for another holder to let go. The lock is taken on the file the name
// stands for once locked: when another run replaced the file meanwhile, it is opened again.
// The descriptor holds the lock until it is closed; -1 (with `locked` saying why, errno set for
// `failed`) when the file cannot be opened or stays locked.
int open_locked(const std::string& name, int flags, mode_t mode, Locked& locked,
                std::chrono::milliseconds patience = lock_patience);

}  // namespace common
