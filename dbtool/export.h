// tvdb export's rows: one CSV row per record, as the programs read the records, in UTF-8.
#pragma once

#include "common/dos_text.h"
#include "common/prefix_db.h"
#include "dbtool/out_buffer.h"

namespace dbtool {

// The row of one record: each field as a user is shown it (tariff::shown_record), quoted where CSV
// needs it, and an LF. The one rule both ways of reading below write by.
void append_record_row(OutBuffer& csv, const common::PrefixRecord& record);

// The rows of every record `in` holds from where it stands. Plain records (see
// common::plain_record_length) are taken straight from the reader's buffer, a whole read at a time,
// and those that hold only printable ASCII are copied without the general rule; whatever else comes
// is read by read_record, one record at a time.
void export_rows(common::DosTextIn& in, OutBuffer& csv);

// The same rows with every record read by read_record: slow, the reference the above is checked with.
void export_rows_per_record(common::DosTextIn& in, OutBuffer& csv);

}  // namespace dbtool
