// tvdb export: the records of a database, as the programs read them, as CSV in UTF-8.
#include <string>

#include "common/csv.h"
#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "dbtool/out_buffer.h"
#include "dbtool/tvdb.h"
#include "tariff/shown_field.h"

namespace dbtool {

int run_export(std::string_view file, std::ostream& out, std::ostream& err) {
  std::string why;
  std::optional<common::DosTextIn> in = open_database(file, why);
  if (!in) {
    err << "tvdb: cannot read " << common::shown_text(file) << ": " << why << "\n";
    return exit_usage;
  }
  OutBuffer csv(out);
  csv.append("prefix,locality,band\n");
  std::string row;
  for (;;) {
    // A fresh record each time: a short last line would otherwise keep fields of the one before.
    common::PrefixRecord record{};
    if (!common::read_record(*in, record)) break;
    const tariff::ShownRecord shown = tariff::shown_record(record);
    row.clear();
    common::append_csv_field(row, shown.prefix);
    row.push_back(',');
    common::append_csv_field(row, shown.locality);
    row.push_back(',');
    common::append_csv_field(row, shown.band);
    row.push_back('\n');
    csv.append(row);
  }
  if (in->failed()) {
    csv.flush();
    err << "tvdb: reading " << common::shown_text(file) << " failed; the CSV is incomplete\n";
    return exit_usage;
  }
  if (!csv.flush()) {
    err << "tvdb: the CSV could not be written\n";
    return exit_failed;
  }
  return exit_ok;
}

}  // namespace dbtool
