// tvdb check: what in a prefix database keeps a record from being read or found as it should.
#pragma once

#include <cstddef>
#include <string_view>

#include "dbtool/out_buffer.h"

namespace dbtool {

struct CheckOutcome {
  std::size_t findings = 0;
  bool read_failed = false;
};

// Reads the whole file and reports, one line each as "NAME:LINE: message": lines that are not 27
// characters ended by CR LF, prefixes that are not three digits or lie below 200, bands other than
// '*', 'B', 'C', 'D', a prefix a line before already holds (that record is never found), and a
// Ctrl-Z with data behind it (never read). Lines count from 1, split at LF.
// `fd` is a regular file open for reading.
CheckOutcome check_database(int fd, std::string_view name, OutBuffer& report);

}  // namespace dbtool
