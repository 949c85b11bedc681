// The data-file lookup: the name as given, then PATH in order; file names in any case; regular files only.
#include "common/locate_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using common::locate_file;
using test::WorkDir;
using test::write_file;

// The lookup's answer as a path relative to the scratch directory, or "-" for nothing.
std::string found(const WorkDir& dir, std::string_view name, const std::string& path_env) {
  std::optional<fs::path> p = locate_file(name, path_env.c_str());
  if (!p) return "-";
  return fs::relative(fs::absolute(*p), dir.path()).string();
}

TEST(LocateFile, NameAsGivenComesBeforePathAndPathGoesInOrder) {
  WorkDir dir;
  for (const char* f : {"here.cfg", "one/both.cfg", "two/both.cfg", "two/two.cfg", "one/here.cfg"})
    write_file(f, "x");
  std::string path = (dir.path() / "one").string() + ":" + (dir.path() / "two").string();
  EXPECT_EQ(found(dir, "here.cfg", path), "here.cfg");
  EXPECT_EQ(found(dir, "both.cfg", path), "one/both.cfg");
  EXPECT_EQ(found(dir, "two.cfg", path), "two/two.cfg");
  // The name's own directory part gives way to each PATH directory.
  EXPECT_EQ(found(dir, "nowhere/two.cfg", path), "two/two.cfg");
  EXPECT_EQ(found(dir, (dir.path() / "nowhere/two.cfg").string(), path), "two/two.cfg");
  EXPECT_EQ(found(dir, "absent.cfg", path), "-");
}

TEST(LocateFile, FileNameMatchesInAnyCaseExactNameFirst) {
  WorkDir dir;
  write_file("tarivon.cfg", "x");
  write_file("sub/Ac312.Tvf", "x");
  write_file("both/DB.TVF", "x");
  write_file("both/db.tvf", "x");
  std::string path = (dir.path() / "sub").string();
  EXPECT_EQ(found(dir, "TARIVON.CFG", ""), "tarivon.cfg");
  EXPECT_EQ(found(dir, "AC312.TVF", path), "sub/Ac312.Tvf");
  EXPECT_EQ(found(dir, "both/db.tvf", ""), "both/db.tvf");
  EXPECT_EQ(found(dir, "both/Db.tvf", ""), "both/DB.TVF");  // of two case variants, the one sorting first
  EXPECT_EQ(found(dir, "SUB/ac312.tvf", ""), "-");          // the directory part keeps its case
}

TEST(LocateFile, OnlyRegularFilesCount) {
  WorkDir dir;
  fs::create_directories("db.tvf");
  fs::create_directories("other/DATA.TVF");
  write_file("lib/db.tvf", "x");
  write_file("lib/data.tvf", "x");
  std::string path = (dir.path() / "lib").string();
  EXPECT_EQ(found(dir, "db.tvf", path), "lib/db.tvf");
  EXPECT_EQ(found(dir, "other/data.tvf", path), "lib/data.tvf");
}

TEST(LocateFile, NamesThatNameNoSingleFileGiveNothing) {
  WorkDir dir;
  write_file("a.cfg", "x");
  write_file("sub/a.cfg", "x");
  for (const char* name : {"", "sub/", "/", ".", "..", "*.cfg", "a.cf?", "sub/*"})
    EXPECT_EQ(found(dir, name, (dir.path() / "sub").string()), "-") << '"' << name << '"';
}

// An empty PATH entry must not stand for the working directory: "sub/a.cfg" is not "./a.cfg".
TEST(LocateFile, EmptyPathAndEmptyEntriesFindNothingByAccident) {
  WorkDir dir;
  write_file("a.cfg", "x");
  write_file("lib/b.cfg", "x");
  std::string lib = (dir.path() / "lib").string();
  for (std::string path :
       {std::string(""), std::string(":"), std::string("::"), ":" + lib + ":", lib + "::"}) {
    EXPECT_EQ(found(dir, "sub/a.cfg", path), "-") << "PATH=" << path;
    EXPECT_EQ(found(dir, "a.cfg", path), "a.cfg") << "PATH=" << path;
  }
  EXPECT_EQ(found(dir, "b.cfg", ":" + lib + ":"), "lib/b.cfg");
  EXPECT_FALSE(locate_file("sub/a.cfg", nullptr));
}

// A name that is nowhere, or only in another case in the last PATH directory, is looked up on
// every search of a database: each directory is listed once per run, and what is found stays the
// same from search to search.
TEST(LocateFile, ListsEachDirectoryOncePerRun) {
  WorkDir dir;
  for (const char* f : {"one/a.tvf", "one/b.tvf", "two/c.tvf", "three/Ac312.Tvf"}) write_file(f, "x");
  std::string path;
  for (const char* d : {"one", "missing", "two", "three"}) path += (dir.path() / d).string() + ":";
  const std::size_t before = common::directories_listed();
  for (int search = 0; search < 5; ++search) {
    EXPECT_EQ(found(dir, "absent.tvf", path), "-");
    EXPECT_EQ(found(dir, "AC312.TVF", path), "three/Ac312.Tvf");
    // The working directory named by its whole path is the one listed as "." already.
    EXPECT_EQ(found(dir, (dir.path() / "absent.tvf").string(), ""), "-");
  }
  EXPECT_EQ(common::directories_listed() - before, 4u);  // here, one, two, three
  // A file of the exact name is seen at once, also in a directory listed before.
  write_file("two/absent.tvf", "x");
  EXPECT_EQ(found(dir, "absent.tvf", path), "two/absent.tvf");
}

// A database the search comes upon in another user's hands is passed over for the next place; the
// same file named by its whole path is used, and both are said.
TEST(LocateFile, PassesOverFilesOfOtherUsersUnlessNamedOutright) {
  WorkDir dir;
  write_file("open/db.tvf", "x");
  write_file("lib/db.tvf", "x");
  write_file("conf/beside.tvf", "x");
  write_file("open/beside.tvf", "x");
  fs::permissions("open", fs::perms::all);  // every user may replace what is in it
  const std::string path = (dir.path() / "open").string() + ":" + (dir.path() / "lib").string();
  common::Distrusted notes;
  std::optional<fs::path> p = locate_file("db.tvf", path.c_str(), &notes);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, dir.path() / "lib" / "db.tvf");
  EXPECT_EQ(notes, (common::Distrusted{(dir.path() / "open" / "db.tvf").string() + " is in " +
                                       (dir.path() / "open").string() +
                                       ", which every user can write to: passed over"}));

  notes.clear();
  p = locate_file((dir.path() / "open" / "db.tvf").string(), path.c_str(), &notes);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, dir.path() / "open" / "db.tvf");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].ends_with(": used, as it is named")) << notes[0];

  notes.clear();
  fs::current_path("open");  // the current directory is a place of the search like any other
  EXPECT_EQ(locate_file("db.tvf", (dir.path() / "lib").c_str(), &notes), dir.path() / "lib" / "db.tvf");
  EXPECT_EQ(notes.size(), 1u);
  fs::current_path(dir.path());

  notes.clear();
  EXPECT_EQ(common::locate_data_file("beside.tvf", dir.path() / "open", "", &notes), std::nullopt);
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(common::locate_data_file("beside.tvf", dir.path() / "conf", "", &notes),
            dir.path() / "conf" / "beside.tvf");
}

TEST(LocateFile, ReadsPathFromTheEnvironment) {
  WorkDir dir;
  write_file("lib/b.cfg", "x");
  setenv("PATH", (dir.path() / "lib").c_str(), 1);
  EXPECT_TRUE(locate_file("b.cfg"));
  unsetenv("PATH");
  EXPECT_FALSE(locate_file("b.cfg"));
}

}  // namespace
