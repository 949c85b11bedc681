// The destination database, written under a temporary name beside it and put in its place at the end.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

#include "common/dos_text.h"

namespace bandedit {

// A run that is killed, or whose machine stops, never leaves a record cut in two or half a copy
// under the destination's name: the records go to a file without a name in the directory of the
// file the destination names (a symbolic link is followed to it), which commit() syncs and puts in
// its place (where the file system cannot make an unnamed file, a named temporary one). The copy
// takes the destination's mode and owner.
//
// Where the copy cannot be staged so without changing what the destination is (it has other hard
// links, its directory is not writable, its owner cannot be given to a new file) the destination
// is emptied and written in place, a record per write; what it held is kept aside and written back
// when the copy fails. A character device (/dev/null) is written directly.
//
// Only commit() makes the copy the destination, and only when every write and sync succeeded:
// otherwise the destination holds what it held before, or stays absent.
class StagedOutput {
 public:
  // Nothing when the destination is neither missing, a regular file nor a character device, cannot
  // be opened for writing, or (when missing) cannot be created.
  static std::optional<StagedOutput> open(const std::string& name);
  StagedOutput(StagedOutput&& other) noexcept;
  StagedOutput& operator=(StagedOutput&&) = delete;
  ~StagedOutput();  // without a commit, as a failed one: the destination stays as it was

  common::DosTextOut& out() { return *out_; }
  // The records go straight into the destination: each should be written as it comes.
  bool in_place() const { return kind_ == Kind::in_place; }
  // Sets what the copy holds so far on its way to the disk, without waiting for it, once another
  // few MiB have been written since the last time: the sync in commit() then has only the rest to
  // wait for, and the disk writes while the copy goes on. Only a hint; cheap to call after every write.
  void start_writeback();
  bool commit();  // false when a write, the sync or putting the copy in place failed

 private:
  enum class Kind { staged, in_place, direct };
  StagedOutput(Kind kind, std::string target, common::DosTextOut out);
  void abandon();

  Kind kind_;
  std::string target_;     // the file the records are for, links followed
  std::string temp_;       // a staged copy's temporary name while it has one
  bool unnamed_ = false;   // the staged copy has no name until commit()
  common::FilePtr saved_;  // in place: what the destination held, to write back on failure
  bool done_ = false;
  off_t written_back_ = 0;  // staged: the bytes start_writeback() has set on their way
  std::optional<common::DosTextOut> out_;
};

}  // namespace bandedit
