// tventry on a scripted console: the dialogue, the records it appends, and what it refuses.
#include "entry/tventry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/counted_fsync.h"
#include "tests/support/files.h"
#include "tests/support/scripted_console.h"

using test::fsync_calls;
using test::fsync_fails;

namespace {

namespace fs = std::filesystem;
using test::disk_record;
using test::read_file;
using test::ScriptedConsole;
using test::write_file;
using namespace std::string_literals;

constexpr const char* start = "\n\nUse the escape key at any PREFIX prompt to end and save!\n";

class Tventry : public ::testing::Test {
 protected:
  int run(std::string_view keys) {
    console = ScriptedConsole(keys);
    return entry::run_tventry(console);
  }
  test::WorkDir dir;
  ScriptedConsole console;
};

TEST_F(Tventry, SessionInLowerCaseWritesCapitalsPaddedWithCrLf) {
  EXPECT_EQ(run("db\r271\rbrackenford\rc\r344\reast side\r*\r\x1b"), entry::exit_done);
  EXPECT_EQ(read_file("db"), disk_record("BRACKENFORD", "271", 'C') + disk_record("EAST SIDE", "344", '*'));
  EXPECT_EQ(console.output(), std::string(start) +
                                  "Enter the output file name: db"
                                  "\n\nEnter the prefix: 271\nEnter the locale: brackenford\n"
                                  "Enter the band [*,B,C,D]: c"
                                  "\n\nEnter the prefix: 344\nEnter the locale: east side\n"
                                  "Enter the band [*,B,C,D]: *"
                                  "\n\nEnter the prefix: ");
}

TEST_F(Tventry, AppendsToAnExistingFileLeavingItsContent) {
  const std::string old = disk_record("OLD TOWN", "200", 'D');
  write_file("db", old);
  EXPECT_EQ(run("db\r555\rnew\rb\r\x1b"), entry::exit_done);
  EXPECT_EQ(read_file("db"), old + disk_record("NEW", "555", 'B'));
}

TEST_F(Tventry, AppendsToAnExistingFileWhoseNameMatchesInAnyCase) {
  const std::string old = disk_record("OLD TOWN", "200", 'D');
  write_file("AC312.TVF", old);
  EXPECT_EQ(run("ac312.tvf\r555\rnew\rb\r\x1b"), entry::exit_done);
  EXPECT_EQ(read_file("AC312.TVF"), old + disk_record("NEW", "555", 'B'));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(Tventry, EscapeAtFirstPrefixLeavesAnEmptyFile) {
  EXPECT_EQ(run("db\r\x1b"), entry::exit_done);
  EXPECT_TRUE(fs::exists("db"));
  EXPECT_EQ(fs::file_size("db"), 0u);
}

TEST_F(Tventry, FileNameIsTrimmedOnTheRightAndRefusesReservedCharacters) {
  struct Case {
    std::string keys;
    std::string file;
  };
  for (const Case& c : {Case{"db  \r", "db"}, Case{"  db\r", "  db"}, Case{"d*?;,=+<>|/[]\"b\r", "db"},
                        Case{"a.b:c\\d\r", "a.b:c\\d"}}) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(run(c.keys + "\x1b"), entry::exit_done);
    EXPECT_TRUE(fs::exists(c.file));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
    fs::remove(c.file);
  }
}

TEST_F(Tventry, FileThatCannotBeOpenedEndsWithCodeOne) {
  fs::create_directory("sub");
  fs::create_directory("s\ab");
  struct Case {
    std::string keys;
    std::string message;
  };
  for (const Case& c : {Case{"\r", "\nCould not open file ."}, Case{"\x1b", "\nCould not open file ."},
                        Case{"   \r", "\nCould not open file ."}, Case{"sub\r", "\nCould not open file sub."},
                        Case{"s\ab\r", "\nCould not open file s^Gb."}}) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(run(c.keys + "123"), entry::exit_open_failed);
    EXPECT_TRUE(console.output().ends_with(c.message)) << console.output();
    EXPECT_EQ(console.keys_left(), 3u);  // no prefix prompt
  }
}

TEST_F(Tventry, PrefixTakesOnlyDigitsAndOnlyAllThree) {
  // Letters and blanks refused; Enter after two digits not taken; keys after the third ignored.
  EXPECT_EQ(run("db\ra 12\r\x00"
                "34\rx\rb\r\x1b"s),
            entry::exit_done);
  EXPECT_EQ(read_file("db"), disk_record("X", "123", 'B'));
  EXPECT_NE(console.output().find("Enter the prefix: 123\n"), std::string::npos);
}

TEST_F(Tventry, BackspaceInThePrefix) {
  EXPECT_EQ(run("db\r\b12\b34\rx\rb\r\x1b"), entry::exit_done);
  EXPECT_EQ(read_file("db"), disk_record("X", "134", 'B'));
  EXPECT_NE(console.output().find("Enter the prefix: 12\b \b34\n"), std::string::npos);
}

TEST_F(Tventry, LocalityFillsExactlyAndKeepsAllButLineBreakingCharacters) {
  const std::string full = "abcdefghijklmnopqrstuvw";  // 23
  EXPECT_EQ(run("db\r200\r" + full + "xyz\rb\r" +      // a 24th key is ignored
                "201\rt\ta\n\x1a\x82\rb\r" +           // LF and Ctrl-Z refused, tab and CP437 kept
                "202\r\x1b"
                "d\r\x1b"),  // Escape: blank locality, band still asked
            entry::exit_done);
  EXPECT_EQ(read_file("db"), disk_record("ABCDEFGHIJKLMNOPQRSTUVW", "200", 'B') +
                                 disk_record("T\tA\x82", "201", 'B') + disk_record("", "202", 'D'));
  EXPECT_NE(console.output().find("Enter the locale: " + full + "\n"), std::string::npos);
}

TEST_F(Tventry, BandTakesOnlyBandLettersAndAsksAgainWhenEmpty) {
  EXPECT_EQ(run("db\r300\rx\raAz1 bc\r"
                "301\ry\r\r\x1b*\r\x1b"),
            entry::exit_done);
  EXPECT_EQ(read_file("db"), disk_record("X", "300", 'B') + disk_record("Y", "301", '*'));
  const std::string& out = console.output();
  EXPECT_NE(out.find("Enter the band [*,B,C,D]: b\n\n"), std::string::npos) << out;
  // Enter, then Escape, on an empty band: the prompt comes again on a new line each time.
  EXPECT_NE(out.find("\nEnter the band [*,B,C,D]: \nEnter the band [*,B,C,D]: \nEnter the band [*,B,C,D]: *"),
            std::string::npos)
      << out;
}

TEST_F(Tventry, EndOfInputKeepsOnlyCompletedRecordsAndInsideARecordIsAFailure) {
  const std::string dropped = "\nThe input ended inside a record; nothing of it was written to file db.";
  struct Cut {
    const char* keys;  // after one whole record
    int code;
  };
  // At the prefix prompt, with or without digits typed, the end is an Escape; past it, a failure.
  for (const Cut& c : {Cut{"", entry::exit_done}, Cut{"4", entry::exit_done}, Cut{"400", entry::exit_done},
                       Cut{"400\r", entry::exit_input_ended}, Cut{"400\rhalf", entry::exit_input_ended},
                       Cut{"400\rhalf\r", entry::exit_input_ended}}) {
    SCOPED_TRACE(c.keys);
    fs::remove("db");
    EXPECT_EQ(run("db\r399\rdone\rc\r"s + c.keys), c.code);
    EXPECT_EQ(read_file("db"), disk_record("DONE", "399", 'C'));
    EXPECT_EQ(console.output().ends_with(dropped), c.code != entry::exit_done) << console.output();
  }
}

TEST_F(Tventry, FailedWriteIsReportedWithCode255) {
  fs::create_symlink("/dev/full", "full");
  EXPECT_EQ(run("full\r200\rx\rb\r300\ry\rc\r\x1b"), entry::exit_write_failed);
  EXPECT_TRUE(console.output().ends_with("\nCould not write file full.")) << console.output();
  EXPECT_GT(console.keys_left(), 0u);  // it stops at once
}

TEST_F(Tventry, EachRecordReachesTheDiskOnceItsBandIsGivenAndAFailedSyncIsAFailedWrite) {
  fsync_calls = 0;
  EXPECT_EQ(run("db\r201\rone\rc\r202\rtwo\rd\r\x1b"), entry::exit_done);
  EXPECT_EQ(fsync_calls, 2);

  const std::string old = read_file("db");
  fsync_fails = true;
  EXPECT_EQ(run("db\r203\rthree\rb\r204\rfour\rb\r\x1b"), entry::exit_write_failed);
  fsync_fails = false;
  EXPECT_TRUE(console.output().ends_with("\nCould not write file db.")) << console.output();
  EXPECT_EQ(read_file("db"), old);  // the record whose sync failed is taken back
}

TEST_F(Tventry, RecordCutShortByTheFileSizeLimitIsTakenBackWhole) {
  const std::string old = disk_record("OLD", "200", 'B');
  write_file("db", old);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Room for ten more bytes: the record is written in part, then the write fails.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{old.size() + 10, old.size() + 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    ScriptedConsole c("db\r201\rnew\rc\r\x1b");
    _exit(entry::run_tventry(c));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), entry::exit_write_failed);
  EXPECT_EQ(read_file("db"), old);
}

// Another run appending to the file: this one waits a moment, then leaves the file to it.
TEST_F(Tventry, GivesWayToAnotherRunWritingTheFile) {
  const std::string old = disk_record("OLD", "200", 'B');
  write_file("db", old);
  const int held = open("db", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(run("db\r201\rnew\rc\r\x1b"), entry::exit_open_failed);
  close(held);
  EXPECT_TRUE(console.output().ends_with("\nAnother run is writing file db.")) << console.output();
  EXPECT_EQ(read_file("db"), old);
}

// The links on the way to the file, as another user may have planted them in a directory open to
// all with the sticky bit (as /tmp): such a link is not followed, whether it leads to a file or to
// none yet (which would be made wherever that user chose), at the end of the name or in a
// directory part of where it leads. The links that user cannot have planted are followed.
TEST_F(Tventry, RefusesALinkAnotherUserPlantedInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links that another user owns";
  constexpr uid_t nobody = 65534;
  constexpr mode_t sticky = 01777, open_to_all = 0777;
  struct Case {
    const char* what;
    mode_t mode;  // of "shared", where the run is
    uid_t shared_owner;
    uid_t db_owner;     // of the link shared/db
    const char* db_to;  // where it leads
    uid_t hop_owner;    // of the link shared/hop, which leads to ".."
    const char* lands;  // the file that gets the record, unless refused
    bool refused;
  };
  for (const Case& c : {
           Case{"another user's link to a file", sticky, 0, nobody, "../precious.tvf", 0, "precious.tvf",
                true},
           Case{"another user's link to no file yet", sticky, 0, nobody, "../made.tvf", 0, "made.tvf", true},
           Case{"another user's link on the way", sticky, 0, 0, "hop/precious.tvf", nobody, "precious.tvf",
                true},
           Case{"another user's link on the way to no file", sticky, 0, 0, "hop/made.tvf", nobody, "made.tvf",
                true},
           Case{"own links", sticky, 0, 0, "hop/precious.tvf", 0, "precious.tvf", false},
           Case{"own link to no file yet", sticky, 0, 0, "../made.tvf", 0, "made.tvf", false},
           Case{"the directory owner's link", sticky, nobody, nobody, "../precious.tvf", 0, "precious.tvf",
                false},
           Case{"a directory without the sticky bit", open_to_all, 0, nobody, "../precious.tvf", 0,
                "precious.tvf", false},
       }) {
    SCOPED_TRACE(c.what);
    const fs::path top = dir.path() / "case";
    fs::remove_all(top);
    fs::create_directories(top / "shared");
    const std::string old = disk_record("OLD", "200", 'D');
    write_file(top / "precious.tvf", old);
    fs::create_symlink(c.db_to, top / "shared/db");
    fs::create_symlink("..", top / "shared/hop");
    ASSERT_EQ(lchown((top / "shared/db").c_str(), c.db_owner, c.db_owner), 0);
    ASSERT_EQ(lchown((top / "shared/hop").c_str(), c.hop_owner, c.hop_owner), 0);
    ASSERT_EQ(chown((top / "shared").c_str(), c.shared_owner, c.shared_owner), 0);
    ASSERT_EQ(chmod((top / "shared").c_str(), c.mode), 0);
    fs::current_path(top / "shared");
    const int code = run("db\r201\rnew\rc\r\x1b");
    fs::current_path(dir.path());

    const std::string before = std::string(c.lands) == "precious.tvf" ? old : "";
    if (c.refused) {
      EXPECT_EQ(code, entry::exit_open_failed);
      EXPECT_TRUE(
          console.output().ends_with("\nCould not open file db: it leads through a link that another user "
                                     "made in a directory open to all."))
          << console.output();
      EXPECT_EQ(fs::exists(top / c.lands), !before.empty());
      EXPECT_EQ(read_file(top / c.lands), before);
    } else {
      EXPECT_EQ(code, entry::exit_done) << console.output();
      EXPECT_EQ(read_file(top / c.lands), before + disk_record("NEW", "201", 'C'));
    }
    EXPECT_TRUE(fs::is_symlink(top / "shared/db"));
    fs::remove_all(top);
  }
}

// A file that another user put in a directory open to all with the sticky bit is not written to:
// that user could read the records and change them after. One of the directory owner's, or the
// runner's own, is; so is one in an open directory without the sticky bit, which the kernel's rule
// leaves alone too.
TEST_F(Tventry, RefusesAFileAnotherUserPutInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file that another user owns";
  constexpr uid_t nobody = 65534;
  struct Case {
    const char* what;
    mode_t mode;  // of "shared", where the file is
    uid_t shared_owner;
    uid_t file_owner;
    bool refused;
  };
  for (const Case& c : {
           Case{"another user's file", 01777, 0, nobody, true},
           Case{"the directory owner's file", 01777, nobody, nobody, false},
           Case{"own file", 01777, nobody, 0, false},
           Case{"a directory without the sticky bit", 0777, 0, nobody, false},
       }) {
    SCOPED_TRACE(c.what);
    const fs::path shared = dir.path() / "shared";
    fs::remove_all(shared);
    fs::create_directories(shared);
    const std::string old = disk_record("OLD", "200", 'D');
    write_file(shared / "db", old);
    ASSERT_EQ(chmod((shared / "db").c_str(), 0666), 0);
    ASSERT_EQ(chown((shared / "db").c_str(), c.file_owner, c.file_owner), 0);
    ASSERT_EQ(chown(shared.c_str(), c.shared_owner, c.shared_owner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.mode), 0);
    fs::current_path(shared);
    const int code = run("db\r201\rnew\rc\r\x1b");
    fs::current_path(dir.path());
    if (c.refused) {
      EXPECT_EQ(code, entry::exit_open_failed);
      EXPECT_TRUE(console.output().ends_with(
          "\nCould not open file db: it is another user's, in a directory open to all."))
          << console.output();
      EXPECT_EQ(read_file(shared / "db"), old);
    } else {
      EXPECT_EQ(code, entry::exit_done) << console.output();
      EXPECT_EQ(read_file(shared / "db"), old + disk_record("NEW", "201", 'C'));
    }
    fs::remove_all(shared);
  }
}

}  // namespace
