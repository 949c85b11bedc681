// The fields of one record as each program shows them: tarivon's window, tvquery's lookup,
// --find and --rate, and tvdb export agree for the same bytes.
#include <sstream>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "dbtool/tvdb.h"
#include "query/tvquery.h"
#include "tests/analyzer_fixture.h"

namespace test {
namespace {

// What a reader printed, and what it must show of the record.
struct Reader {
  const char* name;
  std::string shown;
  std::vector<std::string> holds;
};

// A row of the window without the blanks around it, between bars.
std::string trimmed(const std::string& row) {
  return "|" + std::string(common::ascii::trim(row, " "));
}

std::string tvquery(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  query::run_tvquery(args, out, err);
  return out.str();
}

// A locality with a code page 437 letter and trailing blanks, and a control byte in the band field,
// which is a line end or a NUL a short line left there, never a band: every reader shows none.
TEST_F(TarivonTest, EveryReaderShowsTheFieldsOfARecordAlike) {
  write_file("AC312.TVF", disk_record("M\x82LAN CROSS  ", "344", '\x01') + disk_record("SHORT", "50 ", 'B'));
  write_file("calls.csv", "312-344,1\n");
  p.skip_start().enter_prefix("344").key(marker);
  run();
  const kit::Screen& window = p.at_marker();

  std::ostringstream exported, export_err;
  dbtool::run_export("AC312.TVF", exported, export_err);
  const Reader readers[] = {
      {"tarivon",
       trimmed(row_text(window, 9, 28, 26)) + trimmed(row_text(window, 11, 28, 26)) + "|",
       {"|Prefix: 344   Band:|City: M\xC3\xA9LAN CROSS|"}},
      {"tvquery 344", tvquery({"344"}), {"Prefix: 344   Band:    City: M\xC3\xA9LAN CROSS\n"}},
      {"tvquery --find", tvquery({"--find", "an cr"}), {"Prefix: 344   Band:    City: M\xC3\xA9LAN CROSS\n"}},
      {"tvquery --rate", tvquery({"--rate", "calls.csv"}), {",312,344,,M\xC3\xA9LAN CROSS,", "band (none)"}},
      {"tvdb export", exported.str(), {"\n344,M\xC3\xA9LAN CROSS,\n"}},
      // A prefix field that is not three digits is shown only where every record is.
      {"tvquery --find", tvquery({"--find", "short"}), {"Prefix: 50   Band: B   City: SHORT\n"}},
      {"tvdb export", exported.str(), {"\n50,SHORT,B\n"}},
  };
  for (const Reader& r : readers)
    for (const std::string& held : r.holds)
      EXPECT_NE(r.shown.find(held), std::string::npos) << r.name << " shows\n" << r.shown << "\nnot " << held;
}

}  // namespace
}  // namespace test
