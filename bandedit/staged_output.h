// The destination database, written under a temporary name beside it and put in its place at the end.
#pragma once

#include <optional>
#include <string>

#include "common/dos_text.h"

namespace bandedit {

// A run that is killed, or whose machine stops, never leaves a record cut in two or half a copy
// under the destination's name: the records go to a file without a name in the same directory,
// which commit() names and renames over the destination (where the file system cannot make an
// unnamed file, a named temporary one). A character device (/dev/null) is written directly.
class StagedOutput {
 public:
  // Nothing when the destination is neither missing, a regular file nor a character device, or
  // the temporary file cannot be made.
  static std::optional<StagedOutput> open(const std::string& name);
  StagedOutput(StagedOutput&& other) noexcept;
  StagedOutput& operator=(StagedOutput&&) = delete;
  ~StagedOutput();  // an uncommitted temporary file is removed

  common::DosTextOut& out() { return *out_; }
  bool commit();  // closes the file and puts it in place; false when either fails

 private:
  StagedOutput(std::string name, std::string temp, bool unnamed, common::DosTextOut out);

  std::string name_;
  std::string temp_;  // the temporary name while it exists
  bool staged_;       // false: written directly
  bool unnamed_;      // the file has no name until commit()
  std::optional<common::DosTextOut> out_;
};

}  // namespace bandedit
