// Whole records standing in the reader's buffer, taken and written in bulk rather than byte by byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/dos_text.h"
#include "common/prefix_db.h"
#include "common/staged_file.h"

namespace bandedit {

// Takes the next record straight from the reader's buffer when it is plain: 27 bytes free of CR,
// LF and Ctrl-Z, then CR LF. read_record reads such a record exactly so. A NUL among the 27 is
// kept as it stands: the record is copied at its full width, never cut short at the NUL. False, and nothing
// taken, when the next record is anything else or the data has ended.
bool take_plain_record(common::DosTextIn& in, common::PrefixRecord& record);

class RecordSink;

// Takes the run of plain records at the front of the buffer whose locality is `locale` (23
// characters) and hands them to the sink with the band replaced. Gives how many it took.
std::size_t copy_plain_run(common::DosTextIn& in, std::string_view locale, char band, RecordSink& sink);

// Gathers full-width records as they stand on disk and hands them to the copy in large pieces.
class RecordSink {
 public:
  explicit RecordSink(common::StagedFile& out);
  // A record whose fields fill their widths (as take_plain_record gives them).
  void add(const common::PrefixRecord& record);
  // Plain records as they stand in the source, each given `band`.
  void add_run(std::string_view records, char band);
  bool flush();  // false once anything failed to go out
  bool failed() const { return failed_; }

 private:
  common::StagedFile& out_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace bandedit
