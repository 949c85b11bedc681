// tvband on a scripted console: the copy with its questions, the prompts, and the files it refuses.
#include "bandedit/tvband.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scripted_console.h"
#include "tests/tools_fixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::disk_record;
using test_support::read_file;
using test_support::ScriptedConsole;
using test_support::write_file;
using namespace std::string_literals;

constexpr const char* start = "Enter escape anywhere to abort TVBAND!\n\n";
constexpr const char* source_prompt = "Enter input master file name without extension (.TVF assumed): ";
constexpr const char* destination_prompt = "\n\nEnter output filename without extension (.TVF assumed): ";

std::string question(const std::string& prefix, std::string locale) {
  locale.resize(23, ' ');
  return "\n" + prefix + "\t" + locale + "\tBand (*,B,C,D) = ";
}

class Tvband : public ::testing::Test {
 protected:
  int run(std::string_view keys) {
    console = ScriptedConsole(keys);
    return bandedit::run_tvband(console);
  }
  test_support::TempWorkDir dir;
  ScriptedConsole console;
};

TEST_F(Tvband, AsksOncePerRunOfALocalityAndWritesTheBandsGiven) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C') + disk_record("ALDER", "202", 'D') +
                            disk_record("BIRCH", "203", 'C') + disk_record("ALDER", "204", '*'));
  EXPECT_EQ(run("src\rdst\rbc*"), bandedit::exit_done);
  EXPECT_EQ(read_file("dst.tvf"), disk_record("ALDER", "201", 'B') + disk_record("ALDER", "202", 'B') +
                                      disk_record("BIRCH", "203", 'C') + disk_record("ALDER", "204", '*'));
  EXPECT_EQ(console.output(), std::string(start) + source_prompt + "src" + destination_prompt + "dst" +
                                  question("201", "ALDER") + "B" + question("203", "BIRCH") + "C" +
                                  question("204", "ALDER") + "*");
  EXPECT_EQ(read_file("src.tvf").size(), 4u * 29);  // the source is left alone
}

TEST_F(Tvband, LocalitiesDifferingInCaseAreAskedAbout) {
  write_file("src.tvf", disk_record("Alder", "201", 'C') + disk_record("ALDER", "202", 'C'));
  EXPECT_EQ(run("src\rdst\rbd"), bandedit::exit_done);
  EXPECT_EQ(read_file("dst.tvf"), disk_record("Alder", "201", 'B') + disk_record("ALDER", "202", 'D'));
}

TEST_F(Tvband, QuestionTakesOnlyBandLettersInEitherCase) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  EXPECT_EQ(run("src\rdst\r" "aA1 \r\0e\x7f"s "b"), bandedit::exit_done);
  EXPECT_TRUE(console.output().ends_with(question("201", "ALDER") + "B")) << console.output();
  EXPECT_EQ(read_file("dst.tvf"), disk_record("ALDER", "201", 'B'));
}

TEST_F(Tvband, EscapeOrEndOfInputAtAQuestionKeepsTheRecordsBefore) {
  std::string source, kept;
  for (char p = '1'; p <= '6'; ++p) {
    source += disk_record("TOWN "s + p, "20"s + p, 'C');
    kept += p <= '4' ? disk_record("TOWN "s + p, "20"s + p, 'D') : "";
  }
  write_file("src.tvf", source);
  for (std::string end : {"\x1b" "dd", ""}) {
    EXPECT_EQ(run("src\rdst\rdddd" + end), bandedit::exit_done);
    EXPECT_EQ(read_file("dst.tvf"), kept);
  }
}

TEST_F(Tvband, EscapeAtEitherPromptCreatesNothing) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  for (std::string keys : {"\x1b", "sr\x1b", "src\r\x1b", "src\rds\x1b"}) {
    SCOPED_TRACE(keys);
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
  EXPECT_TRUE(console.output().ends_with("dst")) << console.output();
}

TEST_F(Tvband, NamesTakeEightCharactersTrimmedAndRefuseReservedOnes) {
  write_file("abcdefgh.tvf", disk_record("ALDER", "201", 'C'));
  EXPECT_EQ(run("a*b?c;d,e=f+g<h>|/[]\"xyz\r" "out  \r" "b"), bandedit::exit_done);
  EXPECT_EQ(read_file("out.tvf"), disk_record("ALDER", "201", 'B'));
}

TEST_F(Tvband, FilesThatCannotBeOpenedEndWithCodeOne) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  fs::create_directory("dir.tvf");
  struct Case {
    std::string keys;
    std::string message;
  };
  for (const Case& c : {Case{"nosuch\r", "\nCould not open file name nosuch.tvf!"},
                        Case{"\r", "\nCould not open file name .tvf!"},
                        Case{"dir\r", "\nCould not open file name dir.tvf!"},
                        Case{"src\rdir\r", "\nCould not open output file dir.tvf!"}}) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(run(c.keys + "dst\rb"), bandedit::exit_open_failed);
    EXPECT_TRUE(console.output().ends_with(c.message)) << console.output();
    EXPECT_FALSE(fs::exists("dst.tvf"));
  }
}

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
  for (const Case& c : {Case{"\r\n", ""}, Case{"CEDAR", ""}, Case{"CEDAR                  20", "CEDAR                  20D\r\n"},
                        Case{"CEDAR                  203", "CEDAR                  203D\r\n"},
                        Case{"\x1a" + disk_record("HIDDEN", "299", 'B'), ""}}) {
    SCOPED_TRACE(c.tail);
    write_file("src.tvf", db + c.tail);
    EXPECT_EQ(run("src\rdst\rbcd"), bandedit::exit_done);
    EXPECT_EQ(read_file("dst.tvf"), disk_record("ALDER", "201", 'B') + disk_record("BIRCH", "202", 'C') + c.expected);
  }
}

TEST_F(Tvband, FailedWriteOfTheDestinationEndsWith255) {
  write_file("src.tvf", disk_record("ALDER", "201", 'C'));
  fs::create_symlink("/dev/full", "full.tvf");
  EXPECT_EQ(run("src\rfull\rb"), bandedit::exit_write_failed);
  EXPECT_TRUE(console.output().ends_with("\nCould not write output file full.tvf!")) << console.output();
}

}  // namespace
