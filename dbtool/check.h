// tvdb check: what in a prefix database keeps a record from being read or found as it should.
#pragma once

#include <cstddef>
#include <string>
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
// `buffer_size` is the size of each read; tests give small ones to move the buffer's edge about.
constexpr std::size_t check_buffer_size = 128 * 1024;
CheckOutcome check_database(int fd, std::string_view name, OutBuffer& report,
                            std::size_t buffer_size = check_buffer_size);

// The same report made the plain way, from the whole file at once: the rules written out line by
// line with nothing taken in bulk or kept from line to line but the prefixes seen. It is slow and
// stands as the reference the fast check is compared with.
std::string reference_check(std::string_view bytes, std::string_view name);

}  // namespace dbtool
