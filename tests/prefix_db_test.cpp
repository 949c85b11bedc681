// The prefix database: text-mode reading, records taken by count, the writer, and the search of one file.
#include "common/prefix_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/dos_text.h"
#include "common/plain_scan.h"
#include "tests/support/files.h"

namespace {

using common::PrefixRecord;
using test::disk_record;
using test::WorkDir;
using test::write_file;

std::string str(const char* field) {
  return field;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;  // "locale|prefix|band" per record read
};

class ReadRecordTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRecordTest, TakesFieldsByCountUnderTextModeRules) {
  WorkDir dir;
  write_file("db", GetParam().bytes);
  auto in = common::DosTextIn::open("db");
  ASSERT_TRUE(in);
  std::vector<std::string> got;
  PrefixRecord r;
  while (common::read_record(*in, r))
    got.push_back(str(r.locale.data()) + "|" + r.prefix.data() + "|" + r.band.data());
  EXPECT_EQ(got, GetParam().expected);
}

std::string pad(std::string s, std::size_t width = 23) {
  s.resize(width, ' ');
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRecordTest,
    ::testing::Values(
        ReadCase{"PaddingKept", disk_record("BRACKENFORD", "271", 'C'), {pad("BRACKENFORD") + "|271|C"}},
        ReadCase{"LastLineWithoutLineEnd",
                 disk_record("A", "200", 'B') + pad("BEE") + "300D",
                 {pad("A") + "|200|B", pad("BEE") + "|300|D"}},
        ReadCase{"CrDroppedEverywhere", "AB\rC" + pad("", 20) + "400*\r\r\n", {pad("ABC") + "|400|*"}},
        ReadCase{"CtrlZEndsTheData",
                 disk_record("A", "200", 'B') + "\x1a" + disk_record("B", "300", 'C'),
                 {pad("A") + "|200|B"}},
        // A line without its band is read with the line end in the band; the next line then
        // loses its first character to the discarded read.
        ReadCase{"MissingBandKeepsLineEnd",
                 pad("A") + "500\r\n" + "X" + disk_record("B", "600", 'C'),
                 {pad("A") + "|500|\n", pad("B") + "|600|C"}},
        // An empty line is a locale of one line end; every later field boundary moves.
        ReadCase{"EmptyLineShiftsLaterRecords",
                 "\r\n" + disk_record("A", "200", 'B'),
                 {"\n|A  | ", pad("", 18) + "200B\n|A  | "}},
        // At the end of the data the fields not reached keep what the record held before.
        ReadCase{"FieldsNotReachedStayAsTheyWere",
                 disk_record("A", "200", 'B') + "SHORT",
                 {pad("A") + "|200|B", "SHORT|200|B"}},
        ReadCase{"NulBytesAreCharacters", std::string("N\0L", 3) + pad("", 20) + "700C\r\n", {"N|700|C"}},
        ReadCase{"EmptyFile", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteRecord, WritesFieldsUpToNulThenOneBandByteAndCrLf) {
  WorkDir dir;
  {
    auto out = common::DosTextOut::open("db", common::DosTextOut::Mode::truncate);
    ASSERT_TRUE(out);
    PrefixRecord r;
    std::string locale = "ALDER                  ";
    std::copy(locale.begin(), locale.end(), r.locale.begin());
    std::copy_n("344", 3, r.prefix.begin());
    r.band[0] = 'B';
    EXPECT_TRUE(common::write_record(*out, r));
    PrefixRecord shortened;  // nothing padded; an empty band still takes its one byte
    std::copy_n("ELM", 3, shortened.locale.begin());
    std::copy_n("21", 2, shortened.prefix.begin());
    EXPECT_TRUE(common::write_record(*out, shortened));
    EXPECT_TRUE(out->close());
  }
  {
    auto out = common::DosTextOut::open("db", common::DosTextOut::Mode::append);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->write("x\ny"));
  }
  std::string expected = disk_record("ALDER", "344", 'B') + std::string("ELM21\0\r\n", 8) + "x\r\ny";
  EXPECT_EQ(test::read_file("db"), expected);
}

struct FindCase {
  const char* name;
  std::string bytes;
  const char* prefix;
  std::optional<std::string> locale;  // nothing: not found
};

class FindPrefixTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPrefixTest, FindsTheFirstRecordWhosePrefixIsEqual) {
  WorkDir dir;
  write_file("db.tvf", GetParam().bytes);
  PrefixRecord r;
  bool found = common::find_prefix(GetParam().prefix, "db.tvf", r);
  if (!GetParam().locale) {
    EXPECT_FALSE(found);
  } else {
    ASSERT_TRUE(found);
    EXPECT_EQ(str(r.locale.data()), *GetParam().locale);
    EXPECT_EQ(str(r.prefix.data()), GetParam().prefix);
  }
}

const std::string two = disk_record("FIRST", "344", 'B') + disk_record("SECOND", "344", 'C');
const std::string abc =
    disk_record("ALPHA", "201", 'B') + disk_record("BETA", "202", 'C') + disk_record("GAMMA", "203", 'D');

INSTANTIATE_TEST_SUITE_P(
    Cases, FindPrefixTest,
    ::testing::Values(
        FindCase{"FirstOfTwoEqual", two, "344", pad("FIRST")},
        FindCase{"LastLineWithoutLineEnd", abc + pad("OMEGA") + "999*", "999", pad("OMEGA")},
        FindCase{"NothingBehindCtrlZ", disk_record("A", "201", 'B') + "\x1a" + abc, "203", std::nullopt},
        FindCase{"EmptyFile", "", "201", std::nullopt},
        FindCase{"EmptyLineHidesLaterRecords", disk_record("A", "200", 'B') + "\r\n" + abc, "203",
                 std::nullopt},
        FindCase{"RecordBeforeEmptyLineFound", disk_record("A", "200", 'B') + "\r\n" + abc, "200", pad("A")},
        FindCase{"TwoDigitPrefixShiftsLaterRecords", pad("SHORT") + "20B\r\n" + abc, "202", std::nullopt},
        FindCase{"CrInsideLocaleIsDropped", "AL\r" + pad("PHA", 21) + "201B\r\n" + abc, "201", pad("ALPHA")},
        FindCase{"WholeStringsCompared", abc, "20", std::nullopt},
        FindCase{"LfOnlyLineEndsRead", pad("ALPHA") + "201B\n" + pad("BETA") + "202C\n", "202", pad("BETA")},
        FindCase{"BinaryBytesAreNoRecordEnd",
                 std::string("\xff\x01\0\x80", 4) + std::string(19, 'x') + "777D\r\n" + abc, "203",
                 pad("GAMMA")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindPrefix, MissingEmptyOrDirectoryNameIsNotFound) {
  WorkDir dir;
  setenv("PATH", "", 1);
  std::filesystem::create_directory("dir.tvf");
  PrefixRecord r;
  EXPECT_FALSE(common::find_prefix("201", "", r));
  EXPECT_FALSE(common::find_prefix("201", "absent.tvf", r));
  EXPECT_FALSE(common::find_prefix("201", "dir.tvf", r));
}

TEST(FindPrefix, UnreadableFileIsNotFound) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WorkDir dir;
  write_file("locked.tvf", disk_record("A", "201", 'B'));
  chmod("locked.tvf", 0);
  PrefixRecord r;
  EXPECT_FALSE(common::find_prefix("201", "locked.tvf", r));
}

TEST(FindPrefix, FileInPathDirectoryIsFound) {
  WorkDir dir;
  write_file("elsewhere/db.tvf", abc);
  setenv("PATH", (dir.path() / "elsewhere").c_str(), 1);
  PrefixRecord r;
  ASSERT_TRUE(common::find_prefix("202", "db.tvf", r));
  EXPECT_EQ(str(r.locale.data()), pad("BETA"));
}

// The record kept from a search in one file must not make a short line of another file match.
TEST(FindPrefix, ShortLineDoesNotInheritPrefixOfEarlierSearch) {
  WorkDir dir;
  write_file("a.tvf", disk_record("ALPHA", "344", 'B'));
  write_file("b.tvf", "SHORT");
  PrefixRecord current;
  ASSERT_TRUE(common::find_prefix("344", "a.tvf", current));
  EXPECT_FALSE(common::find_prefix("344", "b.tvf", current));
}

// Reads the file record by record with read_record: what the search must agree with.
std::optional<std::string> reference_search(const std::string& prefix, const char* file) {
  auto in = common::DosTextIn::open(file);
  PrefixRecord r;
  while (in && common::read_record(*in, r))
    if (str(r.prefix.data()) == prefix) return str(r.locale.data()) + r.band.data();
  return std::nullopt;
}

// Files larger than the read buffer, damaged at random places with the bytes that move record
// boundaries: the search takes plain records straight from the buffer, and must find what the
// careful reader finds. Prefixes 800..999 stand only in the last records, past the first buffer.
// One round in three has bare LF line ends.
TEST(FindPrefix, AgreesWithRecordByRecordReadingOnDamagedFiles) {
  WorkDir dir;
  std::string crlf_file;
  std::string lf_file;  // made on Unix: bare LF line ends
  for (int i = 0; i < 6000; ++i) {
    std::string line = disk_record("PLACE" + std::to_string(i),
                                   std::to_string(i < 5000 ? 200 + i % 600 : 800 + i % 200), 'B');
    crlf_file += line;
    lf_file += line.substr(0, 27) + "\n";
  }
  std::mt19937 rng(20261222);
  const char damage[] = {'\r', '\n', '\x1a', '\0', 'x', '9'};
  for (int round = 0; round < 60; ++round) {
    std::string bytes = round % 3 == 2 ? lf_file : crlf_file;
    int hits = static_cast<int>(rng() % 5);
    for (int h = 0; h < hits; ++h) {
      std::size_t at = rng() % bytes.size();
      char c = damage[rng() % sizeof damage];
      if (c == '\x1a' && rng() % 4 != 0) continue;  // an early Ctrl-Z hides nearly everything: rarely
      switch (rng() % 3) {
        case 0:
          bytes.insert(at, 1, c);
          break;
        case 1:
          bytes.erase(at, 1);
          break;
        default:
          bytes[at] = c;
          break;  // keeps every later record in its place
      }
    }
    write_file("db.tvf", bytes);
    for (const char* prefix : {"200", "555", "900", "999", "100", "2"}) {
      PrefixRecord r;
      std::optional<std::string> expected = reference_search(prefix, "db.tvf");
      bool found = common::find_prefix(prefix, "db.tvf", r);
      ASSERT_EQ(found, expected.has_value()) << "round " << round << " prefix " << prefix;
      if (found) {
        ASSERT_EQ(str(r.locale.data()) + r.band.data(), *expected)
            << "round " << round << " prefix " << prefix;
      }
    }
  }
}

// One damaged byte inside a run of plain records, at each place of a record where it changes how
// the search must take the block around it: the search agrees with the careful reader for the
// records before, at and after it and for the last one.
TEST(FindPrefix, AgreesWithRecordByRecordReadingAroundOneDamagedRecord) {
  struct Damage {
    std::size_t column;  // in the record
    char byte;
  };
  const Damage damages[] = {
      {5, '\t'},  {5, '\0'},  {5, '\r'}, {5, '\n'},  {24, '\r'}, {24, '\x1a'},
      {26, '\n'}, {27, '\n'}, {27, 'x'}, {28, '\r'}, {28, 'x'},  {27, '\x0b'},
  };
  WorkDir dir;
  std::string plain;
  for (int i = 0; i < 300; ++i)
    plain += disk_record("TOWN" + std::to_string(i), std::to_string(300 + i), 'C');
  for (const Damage& d : damages) {
    for (std::size_t record : {0u, 63u, 64u, 150u}) {
      std::string bytes = plain;
      bytes[record * 29 + d.column] = d.byte;
      write_file("db.tvf", bytes);
      for (std::size_t probe : {record == 0 ? 0 : record - 1, record, record + 1, std::size_t{299}}) {
        std::string prefix = std::to_string(300 + probe);
        std::optional<std::string> expected = reference_search(prefix, "db.tvf");
        PrefixRecord r;
        bool found = common::find_prefix(prefix, "db.tvf", r);
        SCOPED_TRACE("column " + std::to_string(d.column) + " byte " + std::to_string(d.byte) + " record " +
                     std::to_string(record) + " prefix " + prefix);
        ASSERT_EQ(found, expected.has_value());
        if (found) {
          ASSERT_EQ(str(r.locale.data()) + r.band.data(), *expected);
        }
      }
    }
  }
}

// The records around the end of the first read (whole blocks of 64 records): the search stops
// after the plain blocks there and tops the buffer up, and must take every record on both sides
// once. The record sought, or a damaged record just before it, stands at each place from a block
// before the end of the read to a block after it.
TEST(FindPrefix, FindsEveryRecordAroundTheEndOfARead) {
  WorkDir dir;
  const std::size_t read_end = common::DosTextIn::buffer_size / (29 * 64) * 64;
  std::string plain;
  for (std::size_t i = 0; i < read_end + 400; ++i)
    plain += disk_record("TOWN" + std::to_string(i), "200", 'C');
  for (std::size_t record = read_end - 70; record < read_end + 70; ++record) {
    for (bool damaged : {false, true}) {
      std::string bytes = plain;
      bytes.replace(record * 29 + 23, 3, "777");
      if (damaged) bytes[(record - 1) * 29 + 5] = '\r';
      write_file("db.tvf", bytes);
      for (const char* prefix : {"777", "999"}) {
        std::optional<std::string> expected = reference_search(prefix, "db.tvf");
        PrefixRecord r;
        bool found = common::find_prefix(prefix, "db.tvf", r);
        SCOPED_TRACE("record " + std::to_string(record) + (damaged ? " after a damaged one" : "") +
                     " prefix " + prefix);
        ASSERT_EQ(found, expected.has_value());
        if (found) {
          ASSERT_EQ(str(r.locale.data()) + r.band.data(), *expected);
        }
      }
    }
  }
}

// Every record the bulk reader hands out, in order, is the one a loop of read_record reads, the
// record reused as that loop reuses it: around the end of the first read, with a line of each kind
// the careful way must take there or next to a plain one, and with a last line without its end.
TEST(ForEachRecord, HandsOutWhatReadRecordReads) {
  struct Odd {
    const char* name;
    std::string line;
  };
  const Odd odds[] = {
      {"short", "SHORT\r\n"},
      {"long", "LONGER THAN TWENTY-SEVEN CHARS 346B\r\n"},
      {"CR inside", "CR\rINSIDE                347C\r\n"},
      {"bare LF", "BARE LF                348*\n"},
      {"Ctrl-Z", "BEFORE THE END         349B\x1a"},
      {"no line end", "TAIL"},
  };
  const auto all_of = [](const std::function<void(common::DosTextIn&, std::vector<std::string>&)>& read) {
    auto in = common::DosTextIn::open("db.tvf");
    std::vector<std::string> records;
    read(*in, records);
    return records;
  };
  const auto shown = [](const PrefixRecord& r) {
    return str(r.locale.data()) + "|" + r.prefix.data() + "|" + r.band.data();
  };
  WorkDir dir;
  const std::size_t read_end = common::DosTextIn::buffer_size / 29;
  std::string plain;
  for (std::size_t i = 0; i < read_end + 100; ++i)
    plain += disk_record("TOWN" + std::to_string(i), std::to_string(200 + i % 800), 'C');
  for (const Odd& odd : odds)
    for (const std::size_t record :
         {std::size_t{0}, std::size_t{1}, read_end - 1, read_end, read_end + 1, read_end + 100}) {
      SCOPED_TRACE(std::string(odd.name) + " line before record " + std::to_string(record));
      write_file("db.tvf", std::string(plain).insert(record * 29, odd.line));
      const std::vector<std::string> careful =
          all_of([&](common::DosTextIn& in, std::vector<std::string>& out) {
            PrefixRecord r{};
            while (common::read_record(in, r)) out.push_back(shown(r));
          });
      const std::vector<std::string> bulk = all_of([&](common::DosTextIn& in, std::vector<std::string>& out) {
        PrefixRecord r{};
        common::for_each_record(in, r, [&](const PrefixRecord& each) { out.push_back(shown(each)); });
      });
      ASSERT_EQ(bulk, careful);
    }
}

// Every way of looking at a block that this processor runs answers as the portable one does, on
// blocks of plain records damaged at random (control bytes anywhere, line ends changed), standing
// on any alignment, for a key that one record holds, that none holds, and that differs from a
// record's in one byte. The search only ever runs the widest way, so this is where the others
// are tried.
TEST(BlockScan, EveryWayAnswersAsThePortableOne) {
  const std::vector<common::BlockScanWay> ways = common::block_scan_ways();
  ASSERT_EQ(ways.front().name, "portable");
  std::mt19937 rng(20261226);
  auto key_of = [](const char* prefix) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(prefix[2])) << 16;
  };
  std::vector<char> buffer(common::plain_block_bytes + 64);
  int answers[3] = {};
  for (int round = 0; round < 3000; ++round) {
    std::string block;
    for (std::size_t r = 0; r < common::plain_block_records; ++r) {
      std::string locale;
      for (int i = 0; i < 23; ++i) locale.push_back(static_cast<char>(0x20 + rng() % 0xE0));
      block += disk_record(locale, std::to_string(200 + rng() % 40), static_cast<char>('A' + rng() % 4));
    }
    for (int hit = static_cast<int>(rng() % 3); hit > 0; --hit) {
      const std::size_t at = rng() % block.size();
      block[at] = static_cast<char>(rng() % 2 ? rng() % 0x20 : rng() % 0x100);
    }
    const char* record = block.data() + rng() % common::plain_block_records * 29 + 23;
    char near[3] = {record[0], record[1], static_cast<char>(record[2] ^ 1)};
    const std::size_t offset = rng() % 64;
    std::copy(block.begin(), block.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    for (std::uint32_t key : {key_of(record), key_of("999"), key_of(near)}) {
      const common::PlainBlock expected = ways.front().scan(buffer.data() + offset, key);
      ++answers[static_cast<int>(expected)];
      for (const common::BlockScanWay& way : ways)
        ASSERT_EQ(way.scan(buffer.data() + offset, key), expected)
            << std::string(way.name) << ", round " << round << ", key " << std::hex << key;
    }
  }
  // The rounds reach every answer, often.
  for (int count : answers) EXPECT_GT(count, 500);
}

// A reader that takes whole pieces finds each fill on a cache line and holding whole pieces, fill
// after fill; one that leaves bytes behind gets them again before the rest. Either way every byte
// comes out once, in order, up to the end.
TEST(DosTextIn, FillsInWholePiecesOnCacheLines) {
  WorkDir dir;
  constexpr std::size_t piece = 29 * 64;
  std::string bytes;
  for (std::size_t i = 0; i < 3 * common::DosTextIn::buffer_size + 1000; ++i)
    bytes.push_back(static_cast<char>('A' + i % 26));
  write_file("db", bytes);
  for (std::size_t left_behind : {std::size_t{0}, std::size_t{29}, std::size_t{100}}) {
    SCOPED_TRACE("left behind " + std::to_string(left_behind));
    auto in = common::DosTextIn::open("db");
    ASSERT_TRUE(in);
    std::string got;
    while (in->fill_raw(piece)) {
      std::span<const char> raw = in->raw();
      std::size_t take = raw.size();
      if (left_behind == 0 && raw.size() >= piece) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(raw.data()) % 64, 0u);
        if (got.size() + raw.size() < bytes.size()) {  // the last fill stops at the end of the file
          EXPECT_EQ(raw.size() % piece, 0u);
        }
      } else if (raw.size() > left_behind + piece) {
        take = raw.size() - left_behind;
      }
      got.append(raw.data(), take);
      in->take_raw(take);
    }
    EXPECT_EQ(got, bytes);
  }
}

TEST(DosTextIn, RefusesDirectoriesAndFifos) {
  WorkDir dir;
  std::filesystem::create_directory("d");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  EXPECT_FALSE(common::DosTextIn::open("d"));
  EXPECT_FALSE(common::DosTextIn::open("pipe"));  // must come back at once, not wait for a writer
  EXPECT_FALSE(common::DosTextIn::open("absent"));
}

}  // namespace
