// The rows tvdb export writes for a database file, by its block path or record by record, for the
// tests and the fuzzer that hold the two to the same bytes.
#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "common/dos_text.h"
#include "dbtool/export.h"
#include "dbtool/out_buffer.h"

namespace test {

// Nothing when the file cannot be opened.
inline std::optional<std::string> exported_rows(const std::string& path, bool per_record) {
  std::optional<common::DosTextIn> in = common::DosTextIn::open(path);
  if (!in) return std::nullopt;
  std::ostringstream out;
  {
    dbtool::OutBuffer csv(out);
    if (per_record)
      dbtool::export_rows_per_record(*in, csv);
    else
      dbtool::export_rows(*in, csv);
  }
  return out.str();
}

}  // namespace test
