// The one writer of files that must change all at once: new contents made in full beside the
// file, then put in its place, so that a failed or killed run leaves the old file or the new one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/scratch_files.h"

namespace common {

// The new contents go to a file without a name in the directory of the file `name` stands for
// (symbolic links followed by the kernel), which commit() syncs, links or renames into place, and
// then syncs the directory. Where the file system cannot make an unnamed file, a named one that
// says what it is ("dst.tvf.tvband-1a2b3c"), removed again by a catchable ending signal. The copy
// takes the file's owner, mode, ACL entries and extended attributes.
//
// Where the copy cannot take the file's place without changing what the file is (it has other hard
// links, its directory cannot be written, its owner or attributes cannot be given to a new file),
// it is written in place: at open() its contents are saved to a named, synced backup
// ("dst.tvf.tvband-backup" beside it, else in the temporary directory); the new contents are
// staged in full, and only commit() writes them over the file, with the ending signals held, syncs
// it and removes the backup. A failure there writes the backup back. Only a kill in that short
// step leaves the backup, and the next open() of the file reports it. A character device
// (/dev/null) is written directly.
//
// While it lives it holds an advisory lock on an existing file; a second run waits a moment and
// then finds it busy.
class StagedFile {
 public:
  enum class Problem {
    none,
    cannot_open,    // neither a regular file nor a device, not writable, no copy or backup possible
    busy,           // another run holds the lock
    backup_stands,  // a backup of a run that was cut short in its last step: see backup()
  };
  struct Opened {
    std::unique_ptr<StagedFile> file;
    Problem problem = Problem::none;
    std::string backup;  // backup_stands: where the backup is
    int error = 0;       // cannot_open: the system's reason, when it gave one
  };
  enum class Committed {
    done,
    failed,      // the file is as it was (or, in place, a backup is left: see backup_left())
    not_synced,  // the new copy is in place, but its directory could not be synced
  };

  // `program` goes into the names of scratch files and backups.
  static Opened open(const std::string& name, std::string_view program);
  ~StagedFile();  // without a commit, as a failed one: the file stays as it was
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool existed() const { return existed_; }
  bool in_place() const { return kind_ == Kind::in_place; }
  // The file's present contents at the head of the copy, so that what follows is appended.
  bool copy_present_contents();
  bool write(std::string_view bytes);  // buffered; false once a write has failed
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }  // the errno of the first failure
  Committed commit();
  // After a commit that failed in place and could not write the old contents back: where they are.
  std::string backup_left() const { return done_ ? backup_ : std::string(); }

 private:
  enum class Kind { staged, in_place, direct };
  StagedFile() = default;
  bool flush();
  void fail(int error);
  Committed commit_staged();
  Committed commit_in_place();
  bool make_backup(const struct stat& st, std::string_view program);

  Kind kind_ = Kind::staged;
  bool existed_ = false;
  std::string target_;   // the file itself, links followed
  std::string program_;  // for the scratch names
  int fd_ = -1;          // the copy, or the device
  int target_fd_ = -1;   // the existing file, locked
  std::string named_;    // the copy's name while it has one
  ScratchName named_guard_;
  std::string backup_;  // in place: the backup's name while it stands
  ScratchName backup_guard_;
  std::string buffer_;
  off_t written_ = 0;
  off_t written_back_ = 0;
  int error_ = 0;
  bool done_ = false;
};

}  // namespace common
