// Fuzzes tvdb: any bytes as CSV (parsed, and every row written back and parsed again to the same
// fields), and any bytes as a database (checked, exported by blocks and record by record to the same
// bytes, and a database the check passes imported back from its export to the same records as the
// programs read them).
//
// Input: byte 0 even: the rest is CSV; odd: the rest is a database, whose export by blocks is also
// compared with the one record by record; with bit 1 set, also behind enough records that the
// reader's buffer ends among its bytes, moved along by the bits above.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv.h"
#include "common/prefix_db.h"
#include "dbtool/tvdb.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "tests/support/exported_rows.h"

namespace {

using fuzz::check;

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The records as the programs see them: each field up to its NUL.
// Every record read, as "locality|prefix|band"; with `capitals`, the letters a to z of each locality
// turned into capitals, as an import writes them.
std::vector<std::string> records_of(const std::string& path, bool capitals = false) {
  std::vector<std::string> records;
  std::optional<common::DosTextIn> in = common::DosTextIn::open(path);
  if (!in) return records;
  for (;;) {
    common::PrefixRecord r{};
    if (!common::read_record(*in, r)) break;
    if (capitals)
      for (char& c : r.locale)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    records.push_back(std::string(r.locale.data()) + '|' + r.prefix.data() + '|' + r.band.data());
  }
  return records;
}

void csv_round_trip(std::string_view text) {
  const common::CsvTable table = common::parse_csv(text);
  std::string again;
  for (const common::CsvRow& row : table.rows) {
    check(!row.fields.empty(), "a row without fields");
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      if (i > 0) again += ',';
      common::append_csv_field(again, row.fields[i]);
    }
    again += '\n';
  }
  const common::CsvTable reread = common::parse_csv(again);
  check(reread.problems.empty(), "rows written by append_csv_field do not parse");
  // A row of one empty field is an empty line when written, and empty lines are no rows.
  std::vector<std::vector<std::string>> want;
  for (const common::CsvRow& row : table.rows)
    if (!(row.fields.size() == 1 && row.fields[0].empty())) want.push_back(row.fields);
  check(reread.rows.size() == want.size(), "written rows parse to another number of rows");
  for (std::size_t i = 0; i < want.size(); ++i)
    check(reread.rows[i].fields == want[i], "a field changed on the way");
}

// The export's rows of the file at `path`, by its block path or record by record.
std::string exported_rows(const std::string& path, bool per_record) {
  std::optional<std::string> rows = test::exported_rows(path, per_record);
  check(rows.has_value(), "cannot open the scratch database");
  return *rows;
}

// The block path of the export writes what reading record by record writes: for the bytes alone, and
// when `behind` is set for the bytes behind plain records that end a few bytes (by `shift`) before the
// reader's first buffer does, so that its edge falls among them.
void export_paths_agree(const std::string& path, std::string_view bytes, bool behind, unsigned shift) {
  std::string file;
  if (behind) {
    const std::string filler = "FILLER                 200C\r\n";
    for (std::size_t n = common::DosTextIn::buffer_size / filler.size() - 2; n > 0; --n) file += filler;
    file.append(shift % 58, 'F');
  }
  file += bytes;
  write_file(path, file);
  check(exported_rows(path, false) == exported_rows(path, true),
        "the block export differs from the per-record one");
}

void database_round_trip(std::string_view bytes, bool behind, unsigned shift) {
  static const std::string dir = fuzz::make_scratch_dir("fuzz-tvdb");
  const std::string db = dir + "/DB.TVF", copy = dir + "/COPY.TVF", csv = dir + "/DB.CSV";
  export_paths_agree(db, bytes, behind, shift);
  write_file(db, bytes);
  std::ostringstream out, err;
  const std::string_view check_args[] = {db};
  const int checked = dbtool::run_check(check_args, out, err);
  check(checked == dbtool::exit_ok || checked == dbtool::exit_failed, "check gave an unexpected code");

  std::ostringstream exported, export_err;
  const int e = dbtool::run_export(db, exported, export_err);
  check(e == dbtool::exit_ok || e == dbtool::exit_failed, "export gave an unexpected code");
  if (checked != dbtool::exit_ok || e != dbtool::exit_ok) return;

  // A sound database comes back from its own export record for record, its localities in capitals.
  write_file(csv, exported.str());
  std::remove(copy.c_str());
  std::istringstream none;
  std::ostringstream import_out, import_err;
  const int i = dbtool::run_import(csv, copy, none, import_out, import_err);
  if (i != dbtool::exit_ok) {
    std::fprintf(stderr, "%s", import_err.str().c_str());
    check(false, "the export of a database that passes the check was not imported");
  }
  check(records_of(copy) == records_of(db, true), "export and import changed a sound database");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0)
    csv_round_trip(rest);
  else
    database_round_trip(rest, (data[0] & 2) != 0, data[0] >> 2u);
  return 0;
}
