// tvdb in-process and as a program: the findings of check, export to CSV, import from CSV.
#include "dbtool/tvdb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/dos_text.h"
#include "dbtool/check.h"
#include "dbtool/export.h"
#include "dbtool/out_buffer.h"
#include "tests/support/child_process.h"
#include "tests/support/exported_rows.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using test::disk_record;
using test::read_file;
using test::write_file;
using namespace std::string_literals;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome tvdb(std::vector<std::string_view> args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = dbtool::run_tvdb(args, in, out, err);
  return {code, out.str(), err.str()};
}

// n records whose prefixes run through 200..999 and then repeat.
std::string records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += disk_record("ALDER", std::to_string(200 + i % 800), 'C');
  return s;
}

// What the check reports of the file `name` read `size` bytes at a time, or why it could not open it.
std::string check_report(const char* name, std::size_t size) {
  std::string why;
  const std::optional<dbtool::ReadFd> fd = dbtool::open_regular(name, why);
  if (!fd) return "cannot open " + std::string(name) + ": " + why;
  std::ostringstream out;
  {
    dbtool::OutBuffer report(out);  // gives what it holds to `out` as it goes out of scope
    dbtool::check_database(fd->get(), name, report, size);
  }
  return out.str();
}

class Tvdb : public ::testing::Test {
 protected:
  test::WorkDir dir;
};

// --- check -----------------------------------------------------------------------------------

TEST_F(Tvdb, CheckPassesASoundFileAndOneEndingInCtrlZ) {
  write_file("a.tvf", disk_record("ALDER", "200", '*') + disk_record("BIRCH", "999", 'D'));
  write_file("b.tvf", disk_record("ALDER", "344", 'B') + "\x1a");
  write_file("empty.tvf", "");
  const Outcome r = tvdb({"check", "a.tvf", "b.tvf", "empty.tvf"});
  EXPECT_EQ(r.code, dbtool::exit_ok);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(Tvdb, CheckReportsEachFaultWithItsLine) {
  struct Case {
    std::string bytes;  // behind one sound record on line 1 (prefix 344)
    std::string report;
  };
  const std::string first = disk_record("ALDER", "344", 'B');
  const Case cases[] = {
      {"ALDER                  20C\r\n", "f:2: line is 26 characters long, not 27\n"},
      {"ALDER                   201C\r\n", "f:2: line is 28 characters long, not 27\n"},
      {"\r\n", "f:2: empty line\n"},
      {"ALDER                  201C\n", "f:2: line ends in LF alone, not CR LF\n"},
      {"ALDER                  201C", "f:2: last line has no line end (CR LF)\n"},
      {"ALDER                  201C\r\x1a", "f:2: last line has no line end (CR LF)\n"},
      {"ALDER        \r          201C\r\n", "f:2: CR inside the line\n"},
      {"ALDER                  2a1C\r\n", "f:2: prefix \"2a1\" is not three digits\n"},
      {"ALDER                  \t01C\r\n", "f:2: prefix \"\\x0901\" is not three digits\n"},
      {"ALDER                  199C\r\n", "f:2: prefix 199 is below 200\n"},
      {"ALDER                  201b\r\n", "f:2: band \"b\" is not one of *, B, C, D\n"},
      {"ALDER                  201\0\r\n"s, "f:2: band \"\\x00\" is not one of *, B, C, D\n"},
      {"ALDER                  12\x82\x82\r\n",
       "f:2: prefix \"12\xC3\xA9\" is not three digits\nf:2: band \"\xC3\xA9\" is not one of *, B, C, D\n"},
      {disk_record("BIRCH", "201", 'C') + disk_record("CEDAR", "344", 'D'),
       "f:3: prefix 344 is already on line 1; this record is never found\n"},
      {"\x1a" + disk_record("BIRCH", "201", 'C'),
       "f:2: Ctrl-Z ends the data here; the 29 bytes behind it are never read\n"},
      {"ALD\x1a\x1a\r",
       "f:2: line is 3 characters long, not 27\nf:2: last line has no line end (CR LF)\n"
       "f:2: Ctrl-Z ends the data here; the 1 byte behind it is never read\n"},
  };
  for (const Case& c : cases) {
    write_file("f", first + c.bytes);
    const Outcome r = tvdb({"check", "f"});
    EXPECT_EQ(r.out, c.report) << c.bytes;
    EXPECT_EQ(r.code, dbtool::exit_failed) << c.bytes;
  }
}

// The read buffer holds 128 KiB, so record 4520 lies across its end; lines must stay counted
// right across it, whether the record there is sound or not.
TEST_F(Tvdb, CheckCountsLinesRightAcrossReadBuffers) {
  std::string bytes = records(6000);
  write_file("f", bytes);
  Outcome r = tvdb({"check", "f"});
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6000 - 800);
  EXPECT_NE(r.out.find("\nf:4520: prefix 719 is already on line 520; this record is never found\n"),
            std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\nf:6000: prefix 599 is already on line 400; this record is never found\n"));

  bytes.replace(4519 * 29 + 23, 3, "\r\n2");  // line 4520 split after its locality, into 23 and 2 characters
  write_file("f", bytes);
  r = tvdb({"check", "f"});
  EXPECT_NE(r.out.find("\nf:4519: prefix 718 is already on line 519;"), std::string::npos);
  EXPECT_NE(
      r.out.find("\nf:4520: line is 23 characters long, not 27\nf:4521: line is 2 characters long, not 27\n"
                 "f:4522: prefix 720 is already on line 521;"),
      std::string::npos);
}

// The fast check against the plain reference, on a file holding every kind of finding, read in
// pieces of every size up to three records: the buffer's edge falls in each place of each line.
TEST_F(Tvdb, CheckMatchesThePlainReferenceWhereverTheBufferEnds) {
  const std::string bytes = records(30) + "ALDER                  20C\r\n\r\nALDER                  201C\n" +
                            "ALDER        \r          201C\r\n" + "ALDER                  \t01b\r\n" +
                            records(12) + "ALD\x1f                   199C\r\r\n" + "ALDER\r\n" + records(3) +
                            "ALDER                  201C\r\x1a\x1a" + records(2);
  write_file("f", bytes);
  const std::string want = dbtool::reference_check(bytes, "f");
  EXPECT_EQ(std::count(want.begin(), want.end(), '\n'), 30);
  for (std::size_t size = 1; size <= 3 * 29; ++size) {
    ASSERT_EQ(check_report("f", size), want) << "read size " << size;
  }
  EXPECT_EQ(tvdb({"check", "f"}).out, want);
}

// The fast check takes whole blocks of 64 plain records after one look at them: findings inside a
// block, a line that keeps a block from being plain at a block's first and last record and inside
// one, and the buffer's edge at each place around a block's size.
TEST_F(Tvdb, CheckByBlocksMatchesThePlainReferenceWhereverTheBufferEnds) {
  std::string bytes = records(400);
  bytes.replace(64 * 29 + 26, 1, "X");      // a band that is none, in a plain block
  bytes.replace(130 * 29 + 23, 3, "1x9");   // a prefix that is no digits, in a plain block
  bytes.replace(192 * 29 + 4, 1, "\x01");   // a control byte: the block at 192 is not plain
  bytes.replace(255 * 29 + 10, 1, "\x7f");  // the last record of a block: plain, not a control byte
  bytes.replace(319 * 29 + 3, 1, "\0");     // a NUL in the last record of the block at 256
  bytes.insert(350 * 29, "SHORT\r\n");      // a line of another length inside the block at 320
  write_file("f", bytes);
  const std::string want = dbtool::reference_check(bytes, "f");
  for (std::size_t size = 1800; size <= 1920; ++size) {
    ASSERT_EQ(check_report("f", size), want) << "read size " << size;
  }
  EXPECT_EQ(tvdb({"check", "f"}).out, want);
}

TEST_F(Tvdb, CheckGoesOnPastAFileItCannotReadAndSaysWhy) {
  write_file("bad.tvf", "ALDER\r\n");
  fs::create_directory("dir");
  const Outcome r = tvdb({"check", "missing.tvf", "dir", "bad.tvf"});
  EXPECT_EQ(r.code, dbtool::exit_usage);
  EXPECT_EQ(
      r.err,
      "tvdb: cannot read missing.tvf: No such file or directory\ntvdb: cannot read dir: it is a directory\n");
  EXPECT_EQ(r.out, "bad.tvf:1: line is 5 characters long, not 27\n");
}

// A name or argument is echoed with its control bytes (and bytes that are no UTF-8) written as
// \xNN: a file name holding a terminal command must not reach the terminal as one.
TEST_F(Tvdb, MessagesShowControlBytesOfNamesAndArgumentsEscaped) {
  const std::string osc = "a\x1b]52;c;SGk=\x07\x9b.tvf";  // sets the clipboard, then a lone byte
  const std::string shown = "a\\x1B]52;c;SGk=\\x07\\x9B.tvf";
  write_file(osc, disk_record("ALDER", "344", 'B') + "ALDER\r\n");
  write_file("in\x08.csv", "20,X,B\n");
  struct Case {
    std::vector<std::string_view> args;
    std::string out_or_err;  // the whole of what goes to the stream that holds the message
  };
  const Case cases[] = {
      {{"check", osc}, shown + ":2: line is 5 characters long, not 27\n"},
      {{"check", "x\x1b[2J"}, "tvdb: cannot read x\\x1B[2J: No such file or directory\n"},
      {{"export", "x\x1b[2J"}, "tvdb: cannot read x\\x1B[2J: No such file or directory\n"},
      {{"import", "in\x08.csv",
        "\xc2\x9b"
        "f"},
       "in\\x08.csv:1: prefix \"20\" is not three digits\ntvdb: nothing written to \\xC2\\x9Bf\n"},
      {{"import", "-", "d\x7f.tvf"},
       "stdin:1: prefix \"\\x1B\" is not three digits\ntvdb: nothing written to d\\x7F.tvf\n"},
      {{"fr\x1b"
        "ob"},
       "tvdb: unknown command 'fr\\x1Bob'\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = tvdb(c.args, "\x1b,X,B\n");
    const std::string& text = c.args[0] == "check" && r.code == dbtool::exit_failed ? r.out : r.err;
    EXPECT_TRUE(text.starts_with(c.out_or_err)) << text;
  }
  // UTF-8 names stay as they are.
  EXPECT_EQ(tvdb({"export", "caf\xc3\xa9"}).err,
            "tvdb: cannot read caf\xc3\xa9: No such file or directory\n");
}

TEST_F(Tvdb, UsageErrorsGoToStandardErrorWithCode2) {
  const std::vector<std::vector<std::string_view>> cases = {
      {}, {"check"}, {"export"}, {"export", "a", "b"}, {"import", "a.csv"}, {"frobnicate"}};
  for (const auto& args : cases) {
    const Outcome r = tvdb(args);
    EXPECT_EQ(r.code, dbtool::exit_usage);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: tvdb"), std::string::npos);
  }
  EXPECT_EQ(tvdb({"--help"}).code, dbtool::exit_ok);
  EXPECT_TRUE(tvdb({"--version"}).out.starts_with("tvdb "));
}

// --- export ----------------------------------------------------------------------------------

TEST_F(Tvdb, ExportWritesTheRecordsAsCsvInUtf8) {
  write_file("f.tvf", disk_record("ALDER", "344", 'B') + disk_record("SMITH, \"OLD\" TOWN", "201", '*') +
                          disk_record("ASH, NORTH", "204", 'C') + disk_record("  M\x82LAN", "202", 'D') +
                          disk_record("23456789012345678901234", "203", 'C') + "SHORT\r\n");
  const Outcome r = tvdb({"export", "f.tvf"});
  EXPECT_EQ(r.code, dbtool::exit_ok);
  // The short last line reads as a locality alone: no prefix or band of the record before it.
  EXPECT_EQ(r.out,
            "prefix,locality,band\n"
            "344,ALDER,B\n"
            "201,\"SMITH, \"\"OLD\"\" TOWN\",*\n"
            "204,\"ASH, NORTH\",C\n"
            "202,\"  M\xC3\xA9LAN\",D\n"
            "203,23456789012345678901234,C\n"
            ",SHORT,\n");
  EXPECT_EQ(tvdb({"export", "nothing.tvf"}).code, dbtool::exit_usage);
}

// The rows of a file as the export writes them, by its block path or record by record.
std::string exported(const std::string& name, bool per_record) {
  return test::exported_rows(name, per_record).value_or("cannot open " + name);
}

// Where two exports part: the row number and both rows; empty when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  const std::size_t at =
      static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  const std::size_t start = a.rfind('\n', at == 0 ? 0 : at - 1) + 1;
  const auto row = [start](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
  return "row " +
         std::to_string(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(start), '\n') + 1) +
         ": \"" + row(a) + "\" against \"" + row(b) + "\"";
}

// The block path takes plain records from the reader's buffer and copies those it can; every row must
// be the one reading the file record by record gives. Records of every kind stand at each place of
// the reader's buffer edge in turn: a first line of 0 to 57 bytes moves them all along.
TEST_F(Tvdb, ExportByBlocksWritesWhatReadingRecordByRecordWritesWhereverTheBufferEnds) {
  const std::string kinds = disk_record("ALDER", "344", 'B') + disk_record("ASH, NORTH", "204", 'C') +
                            disk_record("SAY \"HI\"", "205", 'C') + disk_record("  LEADING", "206", 'D') +
                            disk_record("", "207", ' ') + disk_record("NO BAND", "214", ' ') +
                            disk_record("M\x82LAN", "208", '*') + disk_record("TAB\tIN", "21 ", 'B') +
                            disk_record("X", " 21", 'B') + disk_record("NUL\0INSIDE"s, "209", 'C') +
                            disk_record("DEL\x7F", "210", 'C') +
                            disk_record("23456789012345678901234", "211", 'C') + "SHORT\r\n" +
                            std::string(55, 'L') + "\r\n" + "BARE LF" + std::string(16, ' ') + "212C\n" +
                            "CR\rINSIDE" + std::string(15, ' ') + "213C\r\n" + "\r\n" + "\n";
  std::string middle;
  while (middle.size() < 2 * 29) middle += kinds;
  const std::string plain = records(static_cast<int>(common::DosTextIn::buffer_size / 29) - 4);
  for (std::size_t first = 0; first < 58; ++first) {
    const std::string name = "edge" + std::to_string(first) + ".tvf";
    // Around the first buffer's edge, around the second's, and the file's end in the middle of a line.
    write_file(name, std::string(first, 'F') + "\r\n" + plain + middle + plain + middle + plain + kinds +
                         disk_record("LAST", "999", 'D').substr(0, first % 29));
    ASSERT_EQ(first_difference(exported(name, false), exported(name, true)), "")
        << "first line of " << first << " bytes";
    std::filesystem::remove(name);
  }
  // And with Ctrl-Z: nothing behind it is read either way.
  write_file("z.tvf", plain + kinds + "\x1a" + kinds);
  EXPECT_EQ(first_difference(exported("z.tvf", false), exported("z.tvf", true)), "");
}

// --- import ----------------------------------------------------------------------------------

TEST_F(Tvdb, ImportAppendsValidRowsAsPaddedCapitalisedRecords) {
  write_file("f.tvf", disk_record("ALDER", "344", 'B'));
  write_file("in.csv",
             "\xEF\xBB\xBFprefix,locality,band\r\n"
             "201,birch,b\r\n"
             "203,a to z,c\r\n"
             "\r\n"
             " 202 ,\"Smith, m\xC3\xA9lan  \", d\r\n"
             "999,23456789012345678901234,*\n");
  const Outcome r = tvdb({"import", "in.csv", "f.tvf"});
  EXPECT_EQ(r.code, dbtool::exit_ok) << r.err;
  EXPECT_EQ(r.out, "4 records appended to f.tvf\n");
  EXPECT_EQ(read_file("f.tvf"), disk_record("ALDER", "344", 'B') + disk_record("BIRCH", "201", 'B') +
                                    disk_record("A TO Z", "203", 'C') +
                                    disk_record("SMITH, M\x82LAN", "202", 'D') +
                                    disk_record("23456789012345678901234", "999", '*'));

  // A first row that is no header is a record; standard input as "-"; a new file is created.
  EXPECT_EQ(tvdb({"import", "-", "new.tvf"}, "300,OAK,C\n").code, dbtool::exit_ok);
  EXPECT_EQ(read_file("new.tvf"), disk_record("OAK", "300", 'C'));
  // A header cell in any case, blanks around it (as tvquery --rate reads its header).
  EXPECT_EQ(tvdb({"import", "-", "new.tvf"}, " Prefix ,LOCALITY,\tband \n301,ELM,B\n").code, dbtool::exit_ok);
  EXPECT_EQ(read_file("new.tvf"), disk_record("OAK", "300", 'C') + disk_record("ELM", "301", 'B'));
}

TEST_F(Tvdb, ImportRefusesEveryInvalidRowAndWritesNothing) {
  const std::string before = disk_record("ALDER", "344", 'B');
  write_file("f.tvf", before);
  write_file("in.csv",
             "prefix,locality,band\n"
             "201,OK,B\n"
             "20,SHORT,B\n"
             "199,LOW,B\n"
             "2O1,LETTER,B\n"
             "202,,B\n"  // a locality of 23 blanks, as tventry writes after Escape: taken
             "203,234567890123456789012345,B\n"
             "204,EURO \xE2\x82\xAC,B\n"
             "205,BAD \xC3,B\n"
             "206,LINE \xE2\x97\x99,B\n"
             "207,TAB\there,B\n"
             "208,BANDLESS,\n"
             "209,BAND,E\n"
             "210,TWO,BC\n"
             "211,FIELDS\n"
             "344,HIDDEN,B\n"
             "201,AGAIN,C\n"
             "212,\"OPEN,B\n"
             "213,X,B\n");
  const Outcome r = tvdb({"import", "in.csv", "f.tvf"});
  EXPECT_EQ(r.code, dbtool::exit_failed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "in.csv:3: prefix \"20\" is not three digits\n"
            "in.csv:4: prefix 199 is below 200\n"
            "in.csv:5: prefix \"2O1\" is not three digits\n"
            "in.csv:7: locality is 24 characters long, at most 23\n"
            "in.csv:8: locality: character \"\xE2\x82\xAC\" (U+20AC) has no code page 437 form\n"
            "in.csv:9: locality: text is not valid UTF-8\n"
            "in.csv:10: locality: character \"\xE2\x97\x99\" would be the control byte \\x0A in the file\n"
            "in.csv:11: locality: control character U+0009\n"
            "in.csv:12: band \"\" is not one of *, B, C, D\n"
            "in.csv:13: band \"E\" is not one of *, B, C, D\n"
            "in.csv:14: band \"BC\" is not one of *, B, C, D\n"
            "in.csv:15: row has 2 fields, not 3 (prefix,locality,band)\n"
            "in.csv:16: prefix 344 is already in f.tvf (line 1)\n"
            "in.csv:17: prefix 201 is already on line 2 of the CSV\n"
            "in.csv:18: quoted field is not closed\n"
            "tvdb: nothing written to f.tvf\n");
  EXPECT_EQ(read_file("f.tvf"), before);
}

TEST_F(Tvdb, ImportNeverLeavesNewRecordsWhereTheyCannotBeRead) {
  // A last line without its line end gets one first, or the new record would be glued to it.
  write_file("open.tvf", disk_record("ALDER", "344", 'B').substr(0, 27));
  EXPECT_EQ(tvdb({"import", "-", "open.tvf"}, "201,BIRCH,C\n").code, dbtool::exit_ok);
  EXPECT_EQ(read_file("open.tvf"), disk_record("ALDER", "344", 'B') + disk_record("BIRCH", "201", 'C'));

  // Behind a Ctrl-Z nothing is ever read.
  const std::string ended = disk_record("ALDER", "344", 'B') + "\x1a";
  write_file("ended.tvf", ended);
  const Outcome r = tvdb({"import", "-", "ended.tvf"}, "201,BIRCH,C\n");
  EXPECT_EQ(r.code, dbtool::exit_failed);
  EXPECT_NE(r.err.find("holds a Ctrl-Z"), std::string::npos);
  EXPECT_EQ(read_file("ended.tvf"), ended);
}

TEST_F(Tvdb, ImportThatCannotWriteEverythingPutsTheFileBack) {
  const std::string before = disk_record("ALDER", "344", 'B');
  write_file("f.tvf", before);
  std::string csv;
  for (int p = 200; p < 300; ++p) csv += std::to_string(p) + ",BIRCH,C\n";

  // A file-size limit just above the file: the buffered records fail when they are flushed.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = before.size() + 100;
  setrlimit(RLIMIT_FSIZE, &small);
  const Outcome r = tvdb({"import", "-", "f.tvf"}, csv);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(r.code, dbtool::exit_failed);
  EXPECT_EQ(r.err, "tvdb: writing f.tvf failed: File too large; it is left as it was\n");
  EXPECT_EQ(read_file("f.tvf"), before);
}

// A row longer than any record could be ends the import at its line: input without line ends
// (or with a quote never closed) is not read on into memory.
TEST_F(Tvdb, ImportRefusesARowLongerThanAnyRecordAndReadsNoFurther) {
  const std::string before = disk_record("ALDER", "344", 'B');
  const std::string longest =
      "300,OAK" + std::string(4096 - 9, ' ') + ",C";  // 4096 bytes: blanks are padding
  struct Case {
    std::string csv;  // a file name, or the content of in.csv
    std::string err;
  };
  const std::string refused =
      ": row is longer than 4096 bytes, more than any record takes; nothing behind it is read\n";
  const Case cases[] = {
      {"201,OK,B\n" + longest + " \n301,ELM,C\n", "in.csv:2" + refused},
      {"201,OK,B\n\"" + std::string(5000, 'A') + "\n301,ELM,C\n", "in.csv:2" + refused},
      {"/dev/zero", "/dev/zero:1" + refused},
  };
  for (const Case& c : cases) {
    write_file("f.tvf", before);
    const bool file = c.csv.starts_with("/");
    if (!file) write_file("in.csv", c.csv);
    const Outcome r = tvdb({"import", file ? c.csv : "in.csv", "f.tvf"});
    EXPECT_EQ(r.code, dbtool::exit_failed);
    EXPECT_EQ(r.err, c.err + "tvdb: nothing written to f.tvf\n");
    EXPECT_EQ(read_file("f.tvf"), before);
  }
  write_file("in.csv", "201,OK,B\n" + longest + "\n");
  EXPECT_EQ(tvdb({"import", "in.csv", "f.tvf"}).out, "2 records appended to f.tvf\n");
}

// On a full file system (a 64 KiB tmpfs) the records may not fit beside the database, or fit
// there but not behind it: either way the database keeps what it held, and a new one is not made.
TEST_F(Tvdb, ImportOnAFullDiskLeavesTheFileAsItWas) {
  fs::create_directory("small");
  if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    ~Unmount() { ::umount2("small", MNT_DETACH); }
  } unmount;
  std::string before, csv;
  for (int p = 200; p < 600; ++p) before += disk_record("ALDER", std::to_string(p), 'C');
  for (int p = 600; p < 1000; ++p) csv += std::to_string(p) + ",BIRCH,B\n";  // as many bytes as `before`
  write_file("in.csv", csv);
  struct Case {
    const char* what;
    std::size_t filler;  // bytes of another file on the same file system
    bool exists;
  };
  const Case cases[] = {
      {"no room beside it", 45000, true},
      {"room beside it, none behind it", 30000, true},
      {"no room for a new file", 56000, false},
  };
  for (const Case& c : cases) {
    fs::remove("small/f.tvf");
    if (c.exists) write_file("small/f.tvf", before);
    write_file("small/filler", std::string(c.filler, 'x'));
    const Outcome r = tvdb({"import", "in.csv", "small/f.tvf"});
    EXPECT_EQ(r.code, dbtool::exit_failed) << c.what;
    EXPECT_EQ(r.err, "tvdb: writing small/f.tvf failed: No space left on device; it is left as it was\n")
        << c.what;
    EXPECT_EQ(c.exists ? read_file("small/f.tvf") : "", before.substr(0, c.exists ? before.size() : 0))
        << c.what;
    EXPECT_EQ(fs::exists("small/f.tvf"), c.exists) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator("small"), {}), c.exists ? 2 : 1)
        << c.what;  // no scratch left
  }
}

TEST_F(Tvdb, ExportThenImportGivesTheSameFile) {
  const std::string db = disk_record("ALDER", "344", 'B') + disk_record("O'HARA, \"NORTH\"", "201", '*') +
                         disk_record(" LEADING BLANK", "202", 'D') +
                         disk_record("\x8E\x99\x9A\xE1", "203", 'C') +
                         disk_record("O\"HARE", "204", 'B');  // a quote and no comma
  write_file("a.tvf", db);
  const Outcome exported = tvdb({"export", "a.tvf"});
  ASSERT_EQ(exported.code, dbtool::exit_ok);
  const Outcome imported = tvdb({"import", "-", "b.tvf"}, exported.out);
  EXPECT_EQ(imported.code, dbtool::exit_ok) << imported.err;
  EXPECT_EQ(read_file("b.tvf"), db);
}

// --- the program itself --------------------------------------------------------------------------

Outcome run_program(const std::string& command, const std::string& environment = {}) {
  const std::string full = environment + TVDB_PATH + " " + command + " 2>err.txt";
  FILE* p = popen(full.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, read_file("err.txt")};
}

TEST_F(Tvdb, ProgramGivesItsExitCodesAndStreams) {
  write_file("good.tvf", disk_record("ALDER", "344", 'B'));
  write_file("bad.tvf", disk_record("ALDER", "344", 'B') + disk_record("ALDER", "344", 'B'));
  EXPECT_EQ(run_program("check good.tvf").code, 0);
  const Outcome bad = run_program("check good.tvf bad.tvf");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.out, "bad.tvf:2: prefix 344 is already on line 1; this record is never found\n");
  EXPECT_EQ(run_program("check").code, 2);
  const Outcome pipe = run_program("export good.tvf | " TVDB_PATH " import - copy.tvf");
  EXPECT_EQ(pipe.code, 0) << pipe.err;
  EXPECT_EQ(read_file("copy.tvf"), read_file("good.tvf"));
}

// The database keeps its identity: appended to in place (its inode, its other names, its mode), a
// symbolic link followed; a link that leads nowhere yet makes the file it points to.
TEST_F(Tvdb, ImportKeepsTheDatabaseWhereItIs) {
  const std::string first = disk_record("ALDER", "344", 'B');
  const std::string added = first + disk_record("OAK", "201", 'C');
  write_file("in.csv", "201,OAK,C\n");
  write_file("real.tvf", first);
  fs::create_hard_link("real.tvf", "other-name.tvf");
  fs::create_symlink("real.tvf", "link.tvf");
  fs::permissions("real.tvf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);
  EXPECT_EQ(run_program("import in.csv link.tvf").code, 0);
  EXPECT_TRUE(fs::is_symlink("link.tvf"));
  EXPECT_EQ(read_file("other-name.tvf"), added);
  EXPECT_EQ(fs::status("real.tvf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write);

  fs::create_directory("db");
  fs::create_symlink("db/new.tvf", "dangling.tvf");
  EXPECT_EQ(run_program("import in.csv dangling.tvf").code, 0);
  EXPECT_TRUE(fs::is_symlink("dangling.tvf"));
  EXPECT_EQ(read_file("db/new.tvf"), disk_record("OAK", "201", 'C'));

  // As a user who may write the database but not its directory: the records wait elsewhere.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run tvdb as nobody";
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions("in.csv", fs::perms::owner_all | fs::perms::others_read);
  write_file("db/shared.tvf", first);
  fs::permissions("db/shared.tvf", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_write);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  Outcome r = run_program("import in.csv db/shared.tvf", nobody);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_file("db/shared.tvf"), added);
  r = run_program("import in.csv db/made.tvf", nobody);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "tvdb: writing db/made.tvf failed: Permission denied; it is left as it was\n");
  EXPECT_FALSE(fs::exists("db/made.tvf"));
}

// A record counts as written once it is on the disk: when the sync fails, so does the import, and
// the database is left as it was (a new one is not made).
TEST_F(Tvdb, ProgramReportsAFailedSyncAsAFailedWrite) {
  const std::string before = disk_record("ALDER", "344", 'B');
  write_file("in.csv", "201,BIRCH,C\n");
  const std::string preload = "TARIVON_FAIL_FSYNC=all LD_PRELOAD=" FILE_FAULTS_PATH
                              " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 ";
  for (const bool exists : {true, false}) {
    fs::remove("f.tvf");
    if (exists) write_file("f.tvf", before);
    const Outcome r = run_program("import in.csv f.tvf", preload);
    EXPECT_EQ(r.code, 1) << exists;
    EXPECT_EQ(r.err, "tvdb: writing f.tvf failed: Input/output error; it is left as it was\n") << exists;
    EXPECT_EQ(fs::exists("f.tvf"), exists);
    EXPECT_EQ(read_file("f.tvf"), exists ? before : "");
  }
  EXPECT_EQ(run_program("import in.csv f.tvf").code, 0);  // the same without the failing sync
}

// Another run holding the database: the import waits a moment, then leaves it to that run.
TEST_F(Tvdb, ImportGivesWayToAnotherRunWritingTheDatabase) {
  const std::string before = disk_record("ALDER", "344", 'B');
  write_file("f.tvf", before);
  const int held = open("f.tvf", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const Outcome r = tvdb({"import", "-", "f.tvf"}, "201,OAK,C\n");
  close(held);
  EXPECT_EQ(r.code, dbtool::exit_failed);
  EXPECT_EQ(r.err, "tvdb: another run is writing f.tvf; it is left as it was\n");
  EXPECT_EQ(read_file("f.tvf"), before);
}

// The records are in place once the database is renamed; a sync of its directory that fails after
// that is said as it is, not called a failed write.
TEST_F(Tvdb, ProgramSaysWhatAFailedSyncOfTheDirectoryLeaves) {
  const std::string before = disk_record("ALDER", "344", 'B');
  write_file("in.csv", "201,BIRCH,C\n");
  const std::string preload = "TARIVON_FAIL_FSYNC=directories LD_PRELOAD=" FILE_FAULTS_PATH
                              " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 ";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing database" : "new database");
    fs::remove("f.tvf");
    if (exists) write_file("f.tvf", before);
    const Outcome r = run_program("import in.csv f.tvf", preload);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "tvdb: f.tvf is written but may not be on the disk yet: syncing its directory failed: "
              "Input/output error\n");
    EXPECT_EQ(read_file("f.tvf"), (exists ? before : "") + disk_record("BIRCH", "201", 'C'));
  }
}

// Where no unnamed file can be made, the named scratch file goes with a signal that ends the run.
TEST_F(Tvdb, ProgramTakesItsNamedScratchFileAwayWhenEnded) {
  test::Child tool({{TVDB_PATH, "import", "-", "new.tvf"},
                    dir.path(),
                    false,
                    {"TARIVON_NO_TMPFILE=1", "LD_PRELOAD=" FILE_FAULTS_PATH,
                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"}});
  tool.send("201,BIRCH,C\n");  // and the input stays open: the import waits for the rest
  auto scratch = [&] {
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find("tvdb-import") != std::string::npos) return true;
    return false;
  };
  for (int i = 0; i < 5000 && !scratch(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(scratch());
  tool.kill(SIGTERM);
  ASSERT_TRUE(tool.wait(std::chrono::seconds(5)));
  EXPECT_FALSE(scratch());
  EXPECT_FALSE(fs::exists("new.tvf"));
}

}  // namespace
