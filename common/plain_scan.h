// The fast part of the prefix search: plain records taken straight from the read buffer.
#pragma once

#include <string_view>

#include "common/dos_text.h"
#include "common/prefix_db.h"

namespace common {

// The prefix field compared as a whole NUL-terminated string, as read_record leaves it.
bool prefix_equals(const char* field, std::string_view prefix);

// Goes through the plain records standing in the buffer (27 bytes free of CR, LF and Ctrl-Z and
// a CR LF or bare LF, which read_record would read as their fixed columns). Gives true when one
// holds the prefix (it is then in `record`); otherwise every plain record is taken, the last of
// them left in `record`, and `taken` tells whether there were any. Whatever is not plain is left
// for read_record.
bool scan_plain_records(DosTextIn& in, std::string_view prefix, PrefixRecord& record, bool& taken);

}  // namespace common
