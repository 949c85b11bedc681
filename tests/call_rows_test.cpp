// tvquery --rate over call records: columns by name, start times, seconds, --split, Asterisk's
// Master.csv, --by, and the errors of each, in-process through the program's entry function.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "query/tvquery.h"
#include "tariff/period_week.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"
#include "tests/support/tvquery_run.h"

namespace {

using test::disk_record;
using test::write_file;

using test::Outcome;
using test::tvquery;

// Rates in whole cents that show which minutes were priced how: band B's first minute is 30, 20
// or 10 cents in $$$, $$ and $, each further minute 3, 2 or 1.
std::string configuration() {
  const test::Rates rates = {{
      {{"12", "9", "6"}, {"8", "6", "4"}},      // '*'
      {{"30", "20", "10"}, {"3", "2", "1"}},    // 'B'
      {{"12", "17", "12"}, {"7", "9", "6"}},    // 'C'
      {{"30", "21", "15"}, {"15", "10", "7"}},  // 'D'
  }};
  return test::config_text({"A312.TVF", "A708.TVF", "A815.TVF"}, rates);
}

class CallRows : public ::testing::Test {
 protected:
  CallRows() {
    write_file("TARIVON.CFG", configuration());
    write_file("A312.TVF", disk_record("ALDERFIELD", "684", 'B') + disk_record("TWIN", "500", 'D'));
    write_file("A708.TVF", disk_record("TWIN 708", "500", 'C'));
    write_file("A815.TVF", disk_record("EASTON", "221", '*') + disk_record("LOWER", "222", 'b'));
    // The schedule is always this directory's, whatever the machine has.
    write_file("PERIODS.CFG", tariff::PeriodWeek::standard().text());
    if (const char* tz = getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", "CST6CDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  ~CallRows() override {
    if (saved_tz_)
      setenv("TZ", saved_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // Rates `lines` (each without its line end) under --rate and `args`.
  Outcome rate(const std::vector<std::string>& lines, std::vector<std::string_view> args = {}) {
    std::string input;
    for (const std::string& l : lines) input += l + "\n";
    write_file("calls.csv", input);
    args.insert(args.begin(), "--rate");
    args.push_back("calls.csv");
    return tvquery(args);
  }

  test::WorkDir dir;
  std::optional<std::string> saved_tz_;
};

struct Case {
  std::string line;    // behind the header
  std::string added;   // what the row gets behind its own columns
  std::string kept{};  // its own columns as written, when not as read: quoted only where they must be
};

void expect_rows(const Outcome& r, std::string_view header, const std::vector<Case>& cases) {
  std::string expected = std::string(header) + ",area_code,prefix,band,locality,period,minutes,cost,error\n";
  for (const Case& c : cases) expected += (c.kept.empty() ? c.line : c.kept) + "," + c.added + "\n";
  EXPECT_EQ(r.out, expected);
}

const std::string alderfield = "312,684,B,ALDERFIELD";

TEST_F(CallRows, HeaderNamesTheColumnsInAnyOrderAndTheRestAreKept) {
  // 2026-12-24 is a Thursday.
  const std::vector<Case> cases = {
      {"1,2026-12-24 16:59:30,312-684-1234,61,a", alderfield + ",$$$,2,0.33,"},  // 30 + 3
      {"2,2026-12-24 16:59,312-684-1234,0,unanswered", alderfield + ",$$$,0,0.00,"},
      {"3,2026-12-24 17:00,312-684-1234,1,", alderfield + ",$$,1,0.20,"},
      {"4,2026-12-24T07:59,312-684-1234,60,", alderfield + ",$,1,0.10,"},
      {"5,2026-12-25 22:59:59,312-684-1234,120,", alderfield + ",$$,2,0.22,"},
      {"6,2026-12-26 12:00,312-684-1234,180,", alderfield + ",$,3,0.12,"},     // Saturday
      {"7,2026-12-27 17:00:00,312-684,59,", alderfield + ",$$,1,0.20,"},       // Sunday evening
      {"8,2026-12-24T22:59:00Z,312-684,1,", alderfield + ",$$$,1,0.30,"},      // 16:59 in CST
      {"9,2026-12-24 16:59:00 -0700,312-684,1,", alderfield + ",$$,1,0.20,"},  // 17:59 in CST
      {"10,\"2026-12-24 10:00\",\"(312) 684-1234\",1,\"a, \"\"quoted\"\" note\"", alderfield + ",$$$,1,0.30,",
       "10,2026-12-24 10:00,(312) 684-1234,1,\"a, \"\"quoted\"\" note\""},
      // What cannot be rated, in its place, filled as far as it got.
      {"11,2026-12-24 10:00,312-684,362341,",
       alderfield + ",,,,seconds: expected a whole number from 0 to 362340 (6039 minutes)"},
      {"12,2026-12-24 10:00,312-684,1.5,",
       alderfield + ",,,,seconds: expected a whole number from 0 to 362340 (6039 minutes)"},
      {"13,2026-02-30 10:00,312-684,60,", alderfield + ",,1,,start: 2026-02-30 is no date"},
      {"14,2026-12-24 24:01,312-684,60,", alderfield + ",,1,,start: 24:01 is no time of day"},
      {"15,,312-684,60,",
       alderfield +
           ",,1,,\"start: expected a date and time (2026-12-25 14:03:00, 2026-12-25T14:03, with a zone "
           "Z, +01:00 or -0600)\""},
      {"16,2026-12-24 10:00,212-555-1234,60,",
       "212,555,,,,,,\"area code 212 is not one of 708, 312 and 815\""},
      {"17,2026-12-24 10:00,815-222,60,", "815,222,b,LOWER,$$$,1,,band b has no rates"},
      {"18,2026-12-24 10:00,500,60,",
       ",500,,,,,,\"prefix 500 is in the databases of 708, 312: give the area code\""},
  };
  std::vector<std::string> lines = {"id,Start,number,seconds,note"};
  for (const Case& c : cases) lines.push_back(c.line);
  const Outcome r = rate(lines);
  expect_rows(r, "id,Start,number,seconds,note", cases);
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.err, "tvquery: 8 rows could not be rated\n");
}

TEST_F(CallRows, HeaderNamesTheColumnsHoweverFarRightTheyStand) {
  // Four columns of the caller's own first: the names behind them still make the row a header.
  const Outcome r = rate({"id,who,when,where,number,minutes,period", "1,a,b,c,312-684-1234,3,$$"});
  expect_rows(r, "id,who,when,where,number,minutes,period",
              {{"1,a,b,c,312-684-1234,3,$$", alderfield + ",$$,3,0.24,"}});
  EXPECT_EQ(r.code, 0);
}

TEST_F(CallRows, RowsWhoseFieldsDoNotFitKeepTheirPlaceAndLoseNothing) {
  const Outcome r = rate({"number,minutes,period,note", "312-684,1,$", "312-684,1,$,a,b", "\"312-684,1,$,a",
                          "312-684,1,$$,b", std::string(5000, '7'), "312-684,1,$$$$,c", "312-684,0,$,d"},
                         {"--total"});
  EXPECT_EQ(r.out,
            "number,minutes,period,note,area_code,prefix,band,locality,period,minutes,cost,error\n"
            "\"312-684,1,$\",,,,,,,,,,,\"expected 4 fields, not 3\"\n"
            "\"312-684,1,$,a,b\",,,,,,,,,,,\"expected 4 fields, not 5\"\n"
            "\"\"\"312-684,1,$,a\",,,,,,,,,,,a quoted field is not closed on its line\n"
            "312-684,1,$$,b," +
                alderfield +
                ",$$,1,0.20,\n"
                ",,,,,,,,,,,the line is longer than 4096 bytes\n"
                "312-684,1,$$$$,c," +
                alderfield +
                ",,1,,\"period: expected $$$, $$ or $\"\n"
                "312-684,0,$,d," +
                alderfield +
                ",,,,minutes: expected a whole number from 1 to 6039\n"
                "total,,,,,,,,,1,0.20,6 rows not rated\n");
  EXPECT_EQ(r.code, query::exit_not_found);
}

TEST_F(CallRows, SplitPricesEachMinuteInThePeriodInForceWhenItBegins) {
  // Friday night is $$ until midnight here, Saturday all $, and Saturday 2027-01-02 a $$$ holiday.
  write_file("PERIODS.CFG",
             "$$$ Mon-Fri 08:00-17:00\n$$ Mon-Fri 17:00-24:00\n$ Mon-Fri 00:00-08:00\n$ Sat-Sun\n"
             "holiday 2027-01-02 $$$\n");
  const std::vector<Case> cases = {
      // Across 17:00 on a Thursday: two $$$ minutes (30 + 3), two $$ minutes (2 + 2).
      {"2026-12-24 16:58,312-684,240", alderfield + ",$$$+$$,4,0.37,"},
      // Across midnight into a Saturday: $$ first (20), then $ (1 + 1).
      {"2026-12-25 23:59:30,312-684,121", alderfield + ",$$+$,3,0.22,"},
      // Into a Saturday that is a holiday: the holiday's period from its first minute.
      {"2027-01-01 23:59,312-684,180", alderfield + ",$$+$$$,3,0.26,"},
      // One minute is its first minute alone; a call in one period costs what it costs unsplit.
      {"2026-12-24 16:59,312-684,60", alderfield + ",$$$,1,0.30,"},
      {"2026-12-24 10:00,312-684,600", alderfield + ",$$$,10,0.57,"},
      {"2026-12-24 10:00,312-684,0", alderfield + ",$$$,0,0.00,"},
  };
  std::vector<std::string> lines = {"start,number,seconds"};
  for (const Case& c : cases) lines.push_back(c.line);
  expect_rows(rate(lines, {"--split"}), "start,number,seconds", cases);

  // Without --split the period of the start holds for the whole call.
  const Outcome whole = rate({"start,number,seconds", "2026-12-24 16:58,312-684,240"});
  EXPECT_TRUE(whole.out.ends_with(",$$$,4,0.39,\n")) << whole.out;
}

// A record of Master.csv as Asterisk writes it: no header, 18 columns, each quoted; and the same
// record as the filter writes it back, quoted only where a field must be.
struct Cdr {
  std::string src = "2001";
  std::string clid = "Desk <2001>";
  std::string dst{};
  std::string start{};
  std::string answer{};
  std::string billsec{};
  std::string disposition = "ANSWERED";

  std::vector<std::string> fields() const {
    return {"acct",
            src,
            dst,
            "from-internal",
            clid,
            "SIP/2001-0001",
            "SIP/trunk-0002",
            "Dial",
            "SIP/trunk/" + dst,
            start,
            answer,
            "2026-12-24 23:59:00",
            billsec,
            billsec,
            disposition,
            "DOCUMENTATION",
            "1766570400.1",
            ""};
  }
  std::string written() const {
    std::string line;
    for (const std::string& f : fields()) {
      line += line.empty() ? "\"" : ",\"";
      for (const char c : f) line += c == '"' ? std::string("\"\"") : std::string(1, c);
      line += '"';
    }
    return line;
  }
  std::string kept() const {
    std::string line;
    bool first = true;
    for (const std::string& f : fields()) {
      if (!first) line += ',';
      first = false;
      const bool quote = f.find_first_of(",\"") != std::string::npos;
      line += quote ? "\"" : "";
      for (const char c : f) line += c == '"' ? std::string("\"\"") : std::string(1, c);
      line += quote ? "\"" : "";
    }
    return line;
  }
};

TEST_F(CallRows, ReadsAsteriskCallRecordsAsTheyAreWritten) {
  const std::string number_forms =
      "\"number: expected a prefix (344), an area code and prefix (312-344) or a telephone number "
      "(312-344-1234, "
      "(312) 344-1234, 312.344.1234, 3123441234, 1-312-344-1234, +1 312 344 1234)\"";
  struct CdrCase {
    Cdr record;
    std::string added;
  };
  const CdrCase cases[] = {
      // Answered at 17:00:05 after ringing from 16:59:50: the answer counts.
      {{.clid = "\"Desk\" <2001>",
        .dst = "13126841234",
        .start = "2026-12-24 16:59:50",
        .answer = "2026-12-24 17:00:05",
        .billsec = "61"},
       alderfield + ",$$,2,0.22,"},
      {{.clid = "Smith, Jo <2001>",
        .dst = "3126841234",
        .start = "2026-12-24 09:59:50",
        .answer = "2026-12-24 10:00:05",
        .billsec = "30"},
       alderfield + ",$$$,1,0.30,"},
      {{.dst = "3126841234", .start = "2026-12-24 10:00:00", .billsec = "0", .disposition = "NO ANSWER"},
       alderfield + ",,0,0.00,not answered: NO ANSWER"},
      {{.dst = "3126841234", .start = "2026-12-24 10:00:00", .billsec = "0", .disposition = "BUSY"},
       alderfield + ",,0,0.00,not answered: BUSY"},
      {{.dst = "3126841234", .start = "2026-12-24 10:00:00", .billsec = "0", .disposition = ""},
       alderfield + ",,0,0.00,not answered"},  // no disposition is no answer either
      // An internal extension is no number of the three area codes.
      {{.dst = "2002", .start = "2026-12-24 10:00:00", .answer = "2026-12-24 10:00:02", .billsec = "30"},
       ",,,,,,," + number_forms},
      // An answered call without an answer time: the start counts.
      {{.dst = "3126841234", .start = "2026-12-24 18:00:00", .billsec = "10"}, alderfield + ",$$,1,0.20,"},
  };
  std::string input, expected;
  for (const CdrCase& c : cases) {
    input += c.record.written() + (&c == &cases[1] ? "\r\n" : "\n");
    expected += c.record.kept() + "," + c.added + "\n";
  }
  write_file("Master.csv", input);
  const Outcome r = tvquery({"--rate", "--cdr", "asterisk", "Master.csv"});
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "tvquery: 1 row could not be rated\n");

  // --columns chooses other columns of the record: the caller instead of the callee.
  const Cdr outgoing{.src = "312-684-0000", .dst = "2002", .start = "2026-12-24 10:00:00", .billsec = "30"};
  write_file("Master.csv", outgoing.written() + "\n");
  const Outcome src = tvquery({"--rate", "--cdr=asterisk", "--columns", "number=src", "Master.csv"});
  EXPECT_EQ(src.out, outgoing.kept() + "," + alderfield + ",$$$,1,0.30,\n");
  EXPECT_EQ(src.code, query::exit_found);
}

TEST_F(CallRows, ByWritesOneRowOfSumsPerValueSortedThenTheTotal) {
  const std::vector<std::string> lines = {
      "number,seconds,start",
      "312-684-1234,61,2026-12-24 16:59",   // $$$ 0.33
      "312-684-5678,60,2026-12-24 17:00",   // $$ 0.20
      "815-221-0000,120,2027-01-01 03:00",  // $ 6 + 4 = 0.10
      "815-222-0000,60,2026-12-24 10:00",   // no rates
      "999,60,2026-12-24 10:00",            // in no database
  };
  struct ByCase {
    const char* key;
    std::string rows;
  };
  const ByCase cases[] = {
      {"area_code", ",1,0,0.00,1\n312,2,3,0.53,0\n815,2,2,0.10,1\n"},
      // A record without rates counts under its band and locality, as not rated.
      {"band", ",1,0,0.00,1\n*,1,2,0.10,0\nB,2,3,0.53,0\nb,1,0,0.00,1\n"},
      {"locality", ",1,0,0.00,1\nALDERFIELD,2,3,0.53,0\nEASTON,1,2,0.10,0\nLOWER,1,0,0.00,1\n"},
      {"period", ",1,0,0.00,1\n$,1,2,0.10,0\n$$,1,1,0.20,0\n$$$,2,2,0.33,1\n"},
      {"date", "2026-12-24,4,3,0.53,2\n2027-01-01,1,2,0.10,0\n"},
      {"month", "2026-12,4,3,0.53,2\n2027-01,1,2,0.10,0\n"},
      {"number",
       "312-684-1234,1,2,0.33,0\n312-684-5678,1,1,0.20,0\n815-221-0000,1,2,0.10,0\n815-222-0000,1,0,0.00,1\n"
       "999,1,0,0.00,1\n"},
  };
  for (const ByCase& c : cases) {
    const Outcome r = rate(lines, {"--by", c.key});
    EXPECT_EQ(r.out, std::string(c.key) + ",calls,minutes,cost,unrated\n" + c.rows + "total,5,5,0.63,2\n")
        << c.key;
    EXPECT_EQ(r.code, query::exit_not_found) << c.key;
  }
  // The rows of today, number,minutes,period, are summed by their names too.
  // (Without --by, a header of those names, or the first alone, keeps them the rows of today.)
  EXPECT_EQ(rate({"Number", "312-684,2,$$"}).out,
            "number,minutes,period,area_code,prefix,band,locality,$$$,$$,$,error\n312-684,2,$$," +
                alderfield + ",,0.22,,\n");
  const Outcome old = rate({"number,minutes,period", "312-684,2,$$", "312-684,1,$"}, {"--by", "period"});
  EXPECT_EQ(old.out, "period,calls,minutes,cost,unrated\n$,1,1,0.10,0\n$$,1,2,0.22,0\ntotal,2,3,0.32,0\n");
}

TEST_F(CallRows, ColumnsThatCannotBeUsedAreAUsageErrorNamingWhatIsKnown) {
  struct UsageCase {
    std::vector<std::string> lines;
    std::vector<std::string_view> args;
    std::string message;
  };
  const UsageCase cases[] = {
      {{"dst,seconds,start"},
       {},
       "no number column: name one number (the columns tvquery knows are number, minutes, seconds, period, "
       "start), or say which with --columns"},
      {{"number,seconds"}, {}, "no period or start column for the period of a call"},
      {{"number,minutes,seconds,start"}, {}, "minutes and seconds: name one of them as the length"},
      {{"number,seconds,start"},
       {"--columns", "number=dst"},
       "--columns: the records have no column 'dst' (they have number, seconds, start)"},
      {{"312-684,60,2026-12-24 10:00"},
       {"--columns", "number=dst,seconds=2,start=3"},
       "--columns: 'dst' names a column of a header, and the input has none: give the column's number"},
      {{"312-684,60,$"},
       {"--columns", "number=1,minutes=2"},
       "--columns: no period or start column for the period of a call"},
      {{"312-684,60"},
       {"--split"},
       "the first row is no header naming the columns (number, minutes, seconds, period, start), and no "
       "--columns says which is which"},
      {{"number,minutes,period"}, {"--split"}, "--split needs a start column"},
      {{"number,minutes,period"}, {"--by", "month"}, "--by date and --by month need a start column"},
      {{"number,minutes,period"},
       {"--by", "band", "--total"},
       "--by writes a total row of its own: leave out --total"},
  };
  for (const UsageCase& c : cases) {
    const Outcome r = rate(c.lines, c.args);
    EXPECT_EQ(r.code, query::exit_usage) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, "tvquery: " + c.message + "\n");
  }
  // On the command line, before anything is read.
  struct ArgCase {
    std::vector<std::string_view> args;
    std::string message;
  };
  const ArgCase args[] = {
      {{"--rate", "--columns", "numbr=dst"},
       "--columns: 'numbr' is no column tvquery knows (number, minutes, seconds, period, start)"},
      {{"--rate", "--columns", "number"},
       "--columns: expected ROLE=COLUMN entries apart by commas (number=dst,seconds=billsec), not 'number'"},
      {{"--rate", "--columns", "number=1,number=2"}, "--columns: number is given twice"},
      {{"--rate", "--columns", "number=0"}, "--columns: columns are counted from 1"},
      {{"--rate", "--by", "city"},
       "--by takes one of area_code, band, locality, period, date, month, number, not 'city'"},
      {{"--rate", "--cdr", "freeswitch"}, "--cdr knows asterisk (Master.csv), not 'freeswitch'"},
      {{"--rate", "--by"}, "--by needs a value"},
      {{"--split", "344"}, "--split goes only with --rate"},
      {{"--periods", "344"}, "--periods takes no other argument"},
  };
  for (const ArgCase& c : args) {
    const Outcome r = tvquery(c.args);
    EXPECT_EQ(r.code, query::exit_usage) << c.message;
    EXPECT_TRUE(r.err.starts_with("tvquery: " + c.message + "\nUsage: tvquery")) << r.err;
  }
}

TEST_F(CallRows, ColumnNumbersRateInputWithoutAHeader) {
  const Outcome r = rate({"x,312-684-1234,2026-12-24 16:59,61", "y,312-684-1234,2026-12-24 17:00,1"},
                         {"--columns", "number=2,start=3,seconds=4", "--total"});
  EXPECT_EQ(r.out, "x,312-684-1234,2026-12-24 16:59,61," + alderfield +
                       ",$$$,2,0.33,\ny,312-684-1234,2026-12-24 17:00,1," + alderfield +
                       ",$$,1,0.20,\ntotal,,,,,,,,,3,0.53,\n");
  EXPECT_EQ(r.code, query::exit_found);
}

TEST_F(CallRows, PeriodsPrintsTheScheduleInForceAndRefusesABrokenOne) {
  write_file("PERIODS.CFG", "$$ *\n");
  Outcome r = tvquery({"--periods"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_TRUE(r.out.starts_with("# The week of rate periods in force: ")) << r.out;
  EXPECT_TRUE(r.out.ends_with("PERIODS.CFG\n$$ Mon-Sun\n")) << r.out;

  // A schedule with a gap stops whatever needs it before a row is written, as a missing
  // configuration does; rows that name their period never ask for it.
  write_file("PERIODS.CFG", "$$ Mon-Fri\n$ Sat\n");
  const std::string gap = "PERIODS.CFG: no rule gives Sun 00:00 a period (the gap runs to Sun 24:00)\n";
  struct BrokenCase {
    std::vector<std::string_view> args;
    std::string calls;
    int code;
  };
  const BrokenCase cases[] = {
      {{"--periods"}, "", query::exit_no_configuration},
      {{"--rate", "calls.csv"},
       "number,seconds,start\n312-684,60,2026-12-24 10:00\n",
       query::exit_no_configuration},
      {{"--rate", "--cdr", "asterisk", "calls.csv"}, "", query::exit_no_configuration},
      {{"--rate", "calls.csv"}, "number,seconds,period\n312-684,60,$$\n", query::exit_found},
      {{"--rate", "calls.csv"}, "312-684,1\n", query::exit_found},
  };
  for (const BrokenCase& c : cases) {
    write_file("calls.csv", c.calls);
    r = tvquery(c.args);
    EXPECT_EQ(r.code, c.code) << c.calls;
    if (c.code == query::exit_found) continue;
    EXPECT_EQ(r.out, "") << c.calls;
    EXPECT_TRUE(r.err.starts_with("tvquery: ") && r.err.ends_with(gap)) << r.err;
  }
}

// A PERIODS.CFG that every user can write is passed over for the standard week, and whatever asks
// for the week says so on standard error; rows that name their period never ask.
TEST_F(CallRows, PeriodsPassedOverAreSaidByEveryRunThatUsesTheWeek) {
  write_file("PERIODS.CFG", "$ *\n");
  std::filesystem::permissions("PERIODS.CFG", std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  struct WarnCase {
    std::vector<std::string_view> args;
    std::string calls;
    bool warned;
  };
  const WarnCase cases[] = {
      {{"--periods"}, "", true},
      {{"--rate", "calls.csv"}, "number,seconds,start\n312-684,60,2026-12-24 10:00\n", true},
      {{"--rate", "--by", "date", "calls.csv"}, "number,seconds,start\n312-684,60,2026-12-24 10:00\n", true},
      {{"--rate", "calls.csv"}, "number,seconds,period\n312-684,60,$$\n", false},
      {{"--rate", "calls.csv"}, "312-684,1\n", false},
  };
  for (const WarnCase& c : cases) {
    SCOPED_TRACE(c.calls);
    write_file("calls.csv", c.calls);
    const Outcome r = tvquery(c.args);
    EXPECT_EQ(r.code, query::exit_found) << r.err;
    if (!c.warned) {
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_TRUE(r.err.starts_with("tvquery: PERIODS.CFG ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(": passed over\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // once, however many rows
  }
  // The week used is the standard one, not the file's: 10:00 on a Thursday is $$$.
  write_file("calls.csv", "number,seconds,start\n312-684,60,2026-12-24 10:00\n");
  EXPECT_NE(tvquery({"--rate", "calls.csv"}).out.find(",$$$,"), std::string::npos);
}

// A record file without a header: start, number, seconds and a note, some rows not rated.
void write_records(int rows) {
  const char* const numbers[] = {"312-684-1234", "(312) 684-0000", "+1 815 221 0000", "2001", "212-555-1234"};
  const char* const starts[] = {"2026-12-24 16:59:30", "2026-12-24T17:00", "2026-12-26 08:00:00Z",
                                "2026-12-27 22:59 -0500", "2026-02-30 10:00"};
  std::string text;
  for (int i = 0; i < rows; ++i)
    text += std::string(starts[i % 5]) + "," + numbers[i / 5 % 5] + "," + std::to_string(i % 400) + ",n" +
            std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
  write_file("records.csv", text);
}

const std::string record_columns = " --rate --columns start=1,number=2,seconds=3";

TEST_F(CallRows, ProgramRatesTheQuartersOfARecordFileToTheBytesOfTheWhole) {
  write_records(20000);
  const std::string tvquery = TVQUERY_PATH;
  const Outcome whole = test::run_shell(tvquery + record_columns + " records.csv");
  EXPECT_EQ(whole.code, query::exit_not_found);
  ASSERT_GT(whole.out.size(), 20000u * 60);
  const Outcome quarters =
      test::run_shell("split -n l/4 records.csv q. && for q in q.aa q.ab q.ac; do " + tvquery +
                      record_columns + " $q; done; cat q.ad | " + tvquery + record_columns);
  EXPECT_NE(test::read_file("q.ad"), "");
  EXPECT_EQ(quarters.out, whole.out);
}

// The README's line for GNU parallel, with blocks small enough that 100,000 rows make several jobs.
TEST_F(CallRows, ProgramUnderGnuParallelWritesTheBytesOfASingleRun) {
  if (test::run_shell("parallel --version >/dev/null").code != 0)
    GTEST_SKIP() << "GNU parallel is not installed";
  write_records(100000);
  const std::string tvquery = TVQUERY_PATH;
  const Outcome whole = test::run_shell(tvquery + record_columns + " records.csv");
  const Outcome parallel = test::run_shell("parallel --pipe --keep-order --block 1M " + tvquery +
                                           record_columns + " - <records.csv");
  ASSERT_GT(whole.out.size(), 100000u * 60);
  EXPECT_EQ(parallel.out, whole.out);
}

}  // namespace
