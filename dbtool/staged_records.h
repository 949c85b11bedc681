// Records gathered in a scratch file beside a database and put into place only when all of them are
// there: linked as the new file, or appended to the one that exists. Memory stays the same whatever
// their number.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dbtool {

class StagedRecords {
 public:
  // The scratch file for `target`, which exists already or is to be made. A scratch file that
  // cannot be made is a failed write, found in failed().
  StagedRecords(std::string_view target, bool target_exists);
  ~StagedRecords();
  StagedRecords(const StagedRecords&) = delete;
  StagedRecords& operator=(const StagedRecords&) = delete;

  // Bytes of whole records, as they go into the file.
  void add(std::string_view bytes) {
    if (used_ + bytes.size() > capacity) flush();
    bytes.copy(buffer_.get() + used_, bytes.size());
    used_ += bytes.size();
  }
  bool failed() const { return !why_.empty(); }
  const std::string& why() const { return why_; }  // the system's error text of the failed write

  // Puts the records into place, each on the disk before this returns true. A target that exists
  // is appended to (behind a CR LF first when `add_line_end`) and, when that fails, cut back to
  // its former length; a new target appears whole or not at all.
  bool commit(bool add_line_end);

 private:
  static constexpr std::size_t capacity = 64 * 1024;
  void flush();
  void fail(int error);
  bool link_into_place();
  bool append_to_target(bool add_line_end);

  std::string target_;
  std::string directory_;
  bool target_exists_;
  int fd_ = -1;
  std::string named_;  // the scratch file's name while it has one, removed at the end
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::string why_;
};

}  // namespace dbtool
