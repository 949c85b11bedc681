// The fields of a database record as a user sees them, decided once for every program: tarivon's
// windows, tvquery's lookups, --find and --rate, and tvdb export show the same for the same bytes.
// The texts are code page 437 bytes of the record: the analyzer puts them on its screen as they
// are, the tools write them in UTF-8 (shown_record).
#pragma once

#include <string>
#include <string_view>

#include "common/prefix_db.h"

namespace tariff {

// The locality and the prefix: up to the first NUL, without trailing white space (padding, or the
// line end a short line left in the field).
std::string_view locality_text(const common::PrefixRecord& record);
std::string_view prefix_text(const common::PrefixRecord& record);
// The band's byte, or nothing for a control byte: that is a line end or a NUL a short line left
// in the field, never a band, and on a screen it would move the cursor.
std::string_view band_text(const common::PrefixRecord& record);

// The three in UTF-8.
struct ShownRecord {
  std::string prefix;
  std::string locality;
  std::string band;
};
ShownRecord shown_record(const common::PrefixRecord& record);

}  // namespace tariff
