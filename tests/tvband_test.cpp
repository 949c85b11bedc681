// tvband on a scripted console: the copy with its questions, the prompts, and the files it refuses.
#include "bandedit/tvband.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/dos_text.h"
#include "common/prefix_db.h"
#include "tests/support/counted_fsync.h"
#include "tests/support/files.h"
#include "tests/support/scripted_console.h"

namespace {

using test::fsync_calls;
using test::fsync_fails;

namespace fs = std::filesystem;
using test::disk_record;
using test::read_file;
using test::ScriptedConsole;
using test::write_file;
using namespace std::string_literals;

// The exact text the console must show before the first prompt, blank line included. The first
// test compares the whole output, so a changed space or newline here fails it.
constexpr const char* start = "Enter escape anywhere to abort TVBAND!\n\n";
constexpr const char* source_prompt = "Enter input master file name without extension (.TVF assumed): ";
constexpr const char* destination_prompt = "\n\nEnter output filename without extension (.TVF assumed): ";

// Builds the text of one question as the console shows it. The locality is brought to the 23
// characters it has in a record, so "ALDER" is followed by 18 spaces before the tab. It does not
// turn control bytes into caret form, so a test with such bytes has to spell the line out itself.
std::string question(const std::string& prefix, std::string locale) {
  locale.resize(23, ' ');
  return "\n" + prefix + "\t" + locale + "\tBand (*,B,C,D) = ";
}

// Each test works with relative names and some count the entries of ".", so the fixture relies on
// its WorkDir to make an empty directory the current one.
class Tvband : public ::testing::Test {
 protected:
  // Replaces the console before each run, so output() and keys_left() tell of the latest run
  // alone. Files stay from run to run within a test, and tests that loop over cases must reset
  // them where it matters.
  int run(std::string_view keys) {
    console = ScriptedConsole(keys);
    return bandedit::run_tvband(console);
  }
  test::WorkDir dir;
  ScriptedConsole console;
};

TEST_F(Tvband, AsksOncePerRunOfALocalityAndWritesTheBandsGiven) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C') + disk_record("ALDER", "202", 'D') +
                            disk_record("BIRCH", "203", 'C') + disk_record("ALDER", "204", '*'));
  // Three answers serve four records: b covers 201 and its neighbour 202, c goes to BIRCH, and *
  // to ALDER again, since only adjacent records of one locality share an answer. The question
  // shows the prefix that opens the run, which is why 202 never appears in the output.
  EXPECT_EQ(run("src\rdst\rbc*"), bandedit::exit_done);
  EXPECT_EQ(read_file("dst.tvf"), disk_record("ALDER", "201", 'B') + disk_record("ALDER", "202", 'B') +
                                      disk_record("BIRCH", "203", 'C') + disk_record("ALDER", "204", '*'));
  EXPECT_EQ(console.output(), std::string(start) + source_prompt + "src" + destination_prompt + "dst" +
                                  question("201", "ALDER") + "B" + question("203", "BIRCH") + "C" +
                                  question("204", "ALDER") + "*");
  EXPECT_EQ(read_file("src.tvf").size(), 4u * 29);  // the source is left alone
}

TEST_F(Tvband, ControlBytesOfLocalitiesAndNamesAreShownNotActedOn) {
  write_file("src.tvf", disk_record("AL\aDER\b\b\tX", "201", 'C'));
  EXPECT_EQ(run("src\rdst\rb"), bandedit::exit_done);
  // The locality holds 10 bytes, so 13 spaces fill it to 23. The four control bytes are shown as
  // two characters each, which makes the field 27 columns wide on screen: padding follows the
  // stored bytes, not the shown width. The copy below still holds the raw bytes.
  EXPECT_TRUE(console.output().ends_with("\n201\tAL^GDER^H^H^IX             \tBand (*,B,C,D) = B"))
      << console.output();
  EXPECT_EQ(read_file("dst.tvf"), disk_record("AL\aDER\b\b\tX", "201", 'B'));
  EXPECT_EQ(run("s\arc\r"), bandedit::exit_open_failed);
  EXPECT_TRUE(console.output().ends_with("\nCould not open file name s^Grc.tvf!")) << console.output();
}

TEST_F(Tvband, LocalitiesDifferingInCaseOrInTheLastCharacterAreAskedAbout) {
  // The two localities differ in case, or (23 characters each) in their last character alone;
  // whole records are compared in bulk, a record ended by LF alone field by field.
  const std::string first23 = "TWENTY-THREE LETTERS AB", second23 = "TWENTY-THREE LETTERS AC";
  struct Case {
    std::string first;   // the locality of the record of 201
    std::string second;  // the record of 202, as read and as written
    std::string written;
  };
  const Case cases[] = {
      {"Alder", disk_record("ALDER", "202", 'C'), disk_record("ALDER", "202", 'D')},
      {first23, disk_record(second23, "202", 'C'), disk_record(second23, "202", 'D')},
      {first23, second23 + "202C\n", second23 + "202D\r\n"},
  };
  for (const Case& c : cases) {
    write_file("src.tvf", disk_record(c.first, "201", 'C') + c.second);
    // The second record's answer is d, so a missed change of locality would show up as band B on
    // 202.
    EXPECT_EQ(run("src\rdst\rbd"), bandedit::exit_done) << c.second;
    EXPECT_EQ(read_file("dst.tvf"), disk_record(c.first, "201", 'B') + c.written) << c.second;
  }
}

TEST_F(Tvband, QuestionTakesOnlyBandLettersInEitherCase) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  // The keys before b must be passed over without an echo, or the output would not end in the
  // question followed directly by B. The s suffix keeps the NUL in the string, and b stands in a
  // literal of its own because "\x7fb" would be read as one hex escape.
  EXPECT_EQ(run("src\rdst\r"
                "aA1 \r\0e\x7f"s
                "b"),
            bandedit::exit_done);
  EXPECT_TRUE(console.output().ends_with(question("201", "ALDER") + "B")) << console.output();
  EXPECT_EQ(read_file("dst.tvf"), disk_record("ALDER", "201", 'B'));
}

// Six localities need six answers but only four are given, so the run stops at the fifth question.
// Escape there ends normally with the four answered records written, replacing an existing
// destination. Running out of input is a failure, and the destination stays as it was, or absent
// if there was none.
TEST_F(Tvband, EscapeAtAQuestionKeepsTheRecordsBeforeButTheInputsEndKeepsNothing) {
  std::string source, kept;
  for (char p = '1'; p <= '6'; ++p) {
    source += disk_record("TOWN "s + p, "20"s + p, 'C');
    kept += p <= '4' ? disk_record("TOWN "s + p, "20"s + p, 'D') : "";
  }
  write_file("src.tvf", source);
  const std::string old = disk_record("OLD", "299", 'B');
  struct Case {
    const char* end;  // after four answers
    bool existed;
    int code;
    const char* message;  // the output's end
  };
  for (const Case& c :
       {Case{"\x1b", false, bandedit::exit_done, "Band (*,B,C,D) = "},
        Case{"\x1b", true, bandedit::exit_done, "Band (*,B,C,D) = "},
        Case{"", false, bandedit::exit_open_failed,
             "\nThe input ended before every band was given; output file dst.tvf is left as it was!"},
        Case{"", true, bandedit::exit_open_failed,
             "\nThe input ended before every band was given; output file dst.tvf is left as it was!"}}) {
    SCOPED_TRACE(std::string(*c.end == 0 ? "end of input" : "Escape") + (c.existed ? ", existing" : ", new"));
    // Clears what the case before may have left, so that "new" really starts without a
    // destination.
    fs::remove("dst.tvf");
    if (c.existed) write_file("dst.tvf", old);
    EXPECT_EQ(run("src\rdst\rdddd"s + c.end), c.code);
    EXPECT_TRUE(console.output().ends_with(c.message)) << console.output();
    if (c.code == bandedit::exit_done) {
      EXPECT_EQ(read_file("dst.tvf"), kept);
    } else if (c.existed) {
      EXPECT_EQ(read_file("dst.tvf"), old);
    } else {
      EXPECT_FALSE(fs::exists("dst.tvf"));
    }
  }
}

TEST_F(Tvband, EscapeAtEitherPromptCreatesNothing) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  for (std::string keys : {"\x1b", "sr\x1b", "src\r\x1b", "src\rds\x1b"}) {
    SCOPED_TRACE(keys);
    // The two keys after Escape must still be waiting afterwards, which shows that it ends the
    // program at once, even in the middle of a name. The single directory entry is src.tvf itself.
    EXPECT_EQ(run(keys + "\rb"), bandedit::exit_done);
    EXPECT_EQ(console.keys_left(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

TEST_F(Tvband, EmptySourceGivesAnEmptyDestinationWithoutQuestions) {
  write_file("src.tvf", "");
  EXPECT_EQ(run("src\rdst\r"), bandedit::exit_done);
  EXPECT_TRUE(fs::exists("dst.tvf"));
  EXPECT_EQ(fs::file_size("dst.tvf"), 0u);
  // The output ends with the echoed name, so no question followed it.
  EXPECT_TRUE(console.output().ends_with("dst")) << console.output();
}

TEST_F(Tvband, NamesTakeEightCharactersTrimmedAndRefuseReservedOnes) {
  write_file("abcdefgh.tvf", disk_record("ALDER", "201", 'C'));
  // The refused characters are dropped and do not count towards the eight: the letters left are
  // abcdefghxyz, the first eight name the source and xyz is ignored. Had they counted, the name
  // would have been abcd. The spaces after "out" are trimmed.
  EXPECT_EQ(run("a*b?c;d,e=f+g<h>|/[]\"xyz\r"
                "out  \r"
                "b"),
            bandedit::exit_done);
  EXPECT_EQ(read_file("out.tvf"), disk_record("ALDER", "201", 'B'));
}

TEST_F(Tvband, FilesThatCannotBeOpenedEndWithCodeOne) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  fs::create_directory("dir.tvf");
  struct Case {
    std::string keys;
    std::string message;
  };
  for (const Case& c :
       {Case{"nosuch\r", "\nCould not open file name nosuch.tvf!"},
        Case{"\r", "\nCould not open file name .tvf!"}, Case{"dir\r", "\nCould not open file name dir.tvf!"},
        Case{"src\rdir\r", "\nCould not open output file dir.tvf!"}}) {
    SCOPED_TRACE(c.keys);
    // The extra keys would name a destination and answer its question if the program went on after
    // the failure, so a missing dst.tvf shows that it stopped.
    EXPECT_EQ(run(c.keys + "dst\rb"), bandedit::exit_open_failed);
    EXPECT_TRUE(console.output().ends_with(c.message)) << console.output();
    EXPECT_FALSE(fs::exists("dst.tvf"));
  }
}

TEST_F(Tvband, ExistingFilesAreFoundInAnyCaseNewOnesTakeTheNameAsTyped) {
  const std::string db = disk_record("ALDER", "201", 'C');
  const std::string copy = disk_record("ALDER", "201", 'B');
  // The count of files tells a reused destination from a new one: "out" with OUT.TVF present
  // leaves two files, not three. When both spellings exist the exact one is taken and OUT.TVF
  // keeps its contents. That last case needs a file system that tells case apart.
  struct Case {
    std::vector<std::string> files;  // there before, each holding db
    std::string keys;
    std::string copied_to;
    int files_after;
  };
  for (const Case& c : {Case{{"AC312.TVF"}, "ac312\rnew\rb", "new.tvf", 2},
                        Case{{"AC312.TVF"}, "Ac312\rNew\rb", "New.tvf", 2},
                        Case{{"src.tvf", "OUT.TVF"}, "src\rout\rb", "OUT.TVF", 2},
                        Case{{"src.tvf", "OUT.TVF", "out.tvf"}, "src\rout\rb", "out.tvf", 3}}) {
    SCOPED_TRACE(c.keys);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    for (const std::string& f : c.files) write_file(f, db);
    EXPECT_EQ(run(c.keys), bandedit::exit_done) << console.output();
    EXPECT_EQ(read_file(c.copied_to), copy);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), c.files_after);
    for (const std::string& f : c.files) {
      if (f != c.copied_to) {
        EXPECT_EQ(read_file(f), db) << f;
      }
    }
  }
  // The same file by another case is still the input file.
  write_file("AC312.TVF", db);
  // The message gives the name as typed plus ".tvf", not the AC312.TVF found on the disk.
  EXPECT_EQ(run("ac312\rAC312\rb"), bandedit::exit_open_failed);
  EXPECT_TRUE(console.output().ends_with("\nOutput file AC312.tvf is the input file!")) << console.output();
}

// The input has to be recognised by the file itself, since a hard link and a symbolic link share
// no name with it. The answer b is there so that a copy that went ahead would change band C to B
// and be noticed.
TEST_F(Tvband, RefusesTheInputFileAsOutputByAnyName) {
  const std::string db = disk_record("ALDER", "201", 'C');
  write_file("src.tvf", db);
  fs::create_hard_link("src.tvf", "hard.tvf");
  fs::create_symlink("src.tvf", "soft.tvf");
  for (std::string name : {"src", "hard", "soft", "src   "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run("src\r" + name + "\rb"), bandedit::exit_open_failed);
    EXPECT_TRUE(console.output().ends_with(" is the input file!")) << console.output();
    EXPECT_EQ(read_file("src.tvf"), db);
  }
}

TEST_F(Tvband, SourceEndingInsideARecordWritesNoRemnant) {
  const std::string db = disk_record("ALDER", "201", 'C') + disk_record("BIRCH", "202", 'C');
  struct Case {
    std::string tail;      // what follows the two whole records
    std::string expected;  // what follows their copies
  };
  // A tail becomes a record once it reaches into the prefix: 23 characters of locality and "20"
  // are enough, and the missing band is supplied by the answer d. A bare line end or a locality
  // alone gives nothing. Ctrl-Z ends the input, so even the whole record behind it is left out.
  for (const Case& c : {Case{"\r\n", ""}, Case{"CEDAR", ""},
                        Case{"CEDAR                  20", "CEDAR                  20D\r\n"},
                        Case{"CEDAR                  203", "CEDAR                  203D\r\n"},
                        Case{"\x1a" + disk_record("HIDDEN", "299", 'B'), ""}}) {
    SCOPED_TRACE(c.tail);
    write_file("src.tvf", db + c.tail);
    EXPECT_EQ(run("src\rdst\rbcd"), bandedit::exit_done);
    EXPECT_EQ(read_file("dst.tvf"),
              disk_record("ALDER", "201", 'B') + disk_record("BIRCH", "202", 'C') + c.expected);
  }
}

TEST_F(Tvband, NulBytesAreCopiedAtFullWidthAndEndNothing) {
  // Records by their 27 characters; each source is written with both line ends.
  const std::string alder = "ALDER                  201C";
  // The literal is split after the NUL because "\002" would be read as a single octal escape.
  const std::string nul_prefix = "ALDER                  \0"s + "02C";
  const std::string nul_locale = "AL\0ER                  203C"s;
  const std::string nul_first = "\0LDER                  204C"s;
  const std::string birch = "BIRCH                  205C";
  struct Case {
    const char* name;
    std::vector<std::string> records;
    std::string answers;  // one per question
  };
  // The NUL in a prefix leaves the locality unchanged, so two answers serve three records there.
  // In the last case a comparison of C strings would take the first locality for empty, equal to
  // nothing remembered yet, and skip its question.
  for (const Case& c : {Case{"a prefix starting with a NUL mid-file", {alder, nul_prefix, birch}, "bc"},
                        Case{"a NUL in a locality", {alder, nul_locale, birch}, "bcd"},
                        Case{"a first locality starting with a NUL", {nul_first, alder}, "bc"}}) {
    for (const char* line_end : {"\r\n", "\n"}) {
      SCOPED_TRACE(std::string(c.name) + (line_end[0] == '\n' ? ", LF" : ", CR LF"));
      std::string source, expected;
      std::size_t question = 0;
      std::string remembered;
      for (const std::string& r : c.records) {
        source += r + line_end;
        // Compares all 23 characters, NULs included. The remembered text starts empty, so the
        // first record always counts as a new question and the index question - 1 below is valid.
        if (r.substr(0, 23) != remembered) ++question, remembered = r.substr(0, 23);
        // Keeps locality and prefix, puts the answer in as a capital (b becomes B) and ends the
        // record in CR LF whichever line end the source had.
        expected += r.substr(0, 26) + static_cast<char>(c.answers[question - 1] - 'a' + 'A') + "\r\n";
      }
      write_file("src.tvf", source);
      EXPECT_EQ(run("src\rdst\r" + c.answers), bandedit::exit_done);
      EXPECT_EQ(console.keys_left(), 0u) << "a question was not asked";
      EXPECT_EQ(read_file("dst.tvf"), expected);
    }
  }
}

// The copy as the steps give it, one field-by-field read per record, the i-th question answered
// with "*BCD"[i % 4]: what the bulk path must match byte for byte.
std::string field_by_field_copy(const fs::path& source, int& questions) {
  std::optional<common::DosTextIn> in = common::DosTextIn::open(source);
  std::string out, remembered;
  char band = 0;
  questions = 0;
  // The record is cleared before each read, so a short read cannot show characters of the one
  // before. The copy ends at a failed read or at an empty prefix.
  for (common::PrefixRecord r; r = {}, common::read_record(*in, r) && r.prefix[0] != '\0';) {
    if (remembered != r.locale.data()) {
      band = "*BCD"[questions++ % 4];
      remembered = r.locale.data();
    }
    // Each LF goes out as CR LF, one inside a field as well as the one that ends the record.
    for (char c : std::string(r.locale.data()) + r.prefix.data() + band + "\n")
      out += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return out;
}

TEST_F(Tvband, CopyOfLargeAndIrregularSourcesMatchesTheFieldByFieldCopy) {
  // Runs of one locality of many lengths, crossing the reader's buffer boundaries.
  std::string regular;
  // The runs add up to 5008 records of 29 bytes, so the offsets used below, up to record 4900, lie
  // inside the source.
  const int runs[] = {1, 2, 1, 700, 3, 2500, 1, 1800};
  int n = 0;
  for (int r = 0; r < 8; ++r)
    for (int i = 0; i < runs[r]; ++i, ++n)
      regular += disk_record(r % 2 ? "ALDER" : "BIRCH \x82", std::to_string(200 + n % 800), 'C');
  // Changed from the back, so each offset is still that of its record: a control byte and a tab
  // inside localities, a CR inside a record, a short line (the reads lose step from there) and a
  // Ctrl-Z. (A NUL is kept at full width, which a copy through C strings cannot show: tested apart.)
  std::string irregular = regular;
  irregular[29 * 4900 + 10] = '\x1a';
  irregular.insert(29 * 4800, "SHORT LINE\r\n");
  irregular.insert(29 * 700 + 5, "\r");
  irregular[29 * 600 + 10] = '\t';
  // A changed byte in the middle of a run splits it: record 500 now differs from 499, and 501 from
  // 500, which adds two questions.
  irregular[29 * 500 + 10] = '\x01';
  std::string cut_by_ctrl_z = regular;
  cut_by_ctrl_z[29 * 3000 + 24] = '\x1a';  // in a prefix, so the locality still repeats
  // Larger than the part a copy sets on its way to the disk while it goes (4 MiB), with a short
  // line beyond it.
  std::string longer;
  // 160000 records make 4,640,000 bytes, above the 4,194,304 of 4 MiB, and the short line goes in
  // at 4,350,000. The localities change every 20000 records.
  for (int i = 0; i < 160000; ++i)
    longer += disk_record("TOWN " + std::to_string(i / 20000), std::to_string(200 + i % 800), 'C');
  longer.insert(29 * 150000, "SHORT LINE\r\n");

  for (const std::string* source : {&regular, &irregular, &cut_by_ctrl_z, &longer}) {
    write_file("src.tvf", *source);
    int questions = 0;
    const std::string expected = field_by_field_copy("src.tvf", questions);
    std::string answers;
    for (int i = 0; i < questions; ++i) answers += "*BCD"[i % 4];
    EXPECT_EQ(run("src\rdst\r" + answers), bandedit::exit_done);
    // Fewer questions than in the reference copy would leave keys over.
    EXPECT_EQ(console.keys_left(), 0u);
    // Compared as a plain condition because EXPECT_EQ would print both copies, megabytes long, on
    // a mismatch.
    EXPECT_TRUE(read_file("dst.tvf") == expected) << "the copies differ";
  }
}

TEST_F(Tvband, CopyReachesTheDiskBeforeItCountsAndAFailedSyncIsAFailedWrite) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  fsync_calls = 0;
  EXPECT_EQ(run("src\rdst\rb"), bandedit::exit_done);
  EXPECT_EQ(fsync_calls, 2);  // the copy, then its directory
  const std::string old = read_file("dst.tvf");
  // The existing destination comes first, as it is the one the successful run above wrote. It
  // holds band B while these runs answer c, so a failed copy that replaced it would be seen.
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing destination" : "new destination");
    if (!exists) fs::remove("dst.tvf");
    fsync_fails = true;
    EXPECT_EQ(run("src\rdst\rc"), bandedit::exit_write_failed);
    // The switch is shared state, so it is reset straight after the run, before any check, to keep
    // later syncs from failing too.
    fsync_fails = false;
    EXPECT_TRUE(console.output().ends_with("\nCould not write output file dst.tvf!")) << console.output();
    EXPECT_EQ(fs::exists("dst.tvf"), exists);
    if (exists) {
      EXPECT_EQ(read_file("dst.tvf"), old);
    }
  }
}

TEST_F(Tvband, FailedWriteOfTheDestinationEndsWith255) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  // On Linux /dev/full can be opened but fails writes as if the disk were full. The link gives it
  // a .tvf name that can be typed at the prompt, so the run gets past opening and fails in the
  // writing.
  fs::create_symlink("/dev/full", "full.tvf");
  EXPECT_EQ(run("src\rfull\rb"), bandedit::exit_write_failed);
  EXPECT_TRUE(console.output().ends_with("\nCould not write output file full.tvf!")) << console.output();
}

}  // namespace
