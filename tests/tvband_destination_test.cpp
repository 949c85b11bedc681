// tvband's destination as an ordinary user meets it: write-protected, owned by another user, in a
// directory they cannot write, a symbolic or hard link, and on a file system that fills up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace test {
namespace {

using namespace std::chrono_literals;

const std::string old_copy = disk_record("OLD", "299", 'D');

std::string source_of(int records) {
  std::string s;
  for (int i = 0; i < records; ++i) s += disk_record("ALDER", std::to_string(200 + i % 800), 'C');
  return s;
}

// What tvband writes for source_of(records) answered with B.
std::string copy_of(int records) {
  std::string s;
  for (int i = 0; i < records; ++i) s += disk_record("ALDER", std::to_string(200 + i % 800), 'B');
  return s;
}

struct Outcome {
  int code = -1000;
  std::string output;
};

// tvband in `dir` copying src.tvf to dst.tvf, as nobody (by setpriv, with no groups) when asked.
Outcome tvband(const fs::path& dir, bool as_nobody) {
  std::vector<std::string> argv = {TVBAND_PATH};
  if (as_nobody)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  Child tool({argv, dir, false, {}});
  tool.send("src\rdst\rb");
  tool.close_input();
  const std::optional<int> status = tool.wait(5s);
  return {status ? exit_code(*status) : -1000, tool.output()};
}

struct stat stat_of(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st;
}

struct PermissionCase {
  const char* name;
  std::function<void(const ScratchDir&)> setup;  // src.tvf is there already, owned by root, readable
  int code;
  std::function<void(const ScratchDir&)> check;
};

TEST(TvbandDestination, OrdinaryUserKeepsWhatTheDestinationIs) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to make files of two users and drop to one of them";
  const std::string copy = copy_of(3);
  auto nobody_owns = [](const fs::path& p) { ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0); };
  const std::vector<PermissionCase> cases = {
      {"write-protected destination",
       [&](const ScratchDir& d) {
         d.write("dst.tvf", old_copy);
         nobody_owns(d / "dst.tvf");
         fs::permissions(d / "dst.tvf", fs::perms::owner_read | fs::perms::group_read);
       },
       1,
       [&](const ScratchDir& d) {
         EXPECT_EQ(d.read("dst.tvf"), old_copy);
         EXPECT_EQ(stat_of(d / "dst.tvf").st_mode & 07777, 0440u);
       }},
      {"another user's destination open to all: stays theirs",
       [&](const ScratchDir& d) {
         d.write("dst.tvf", old_copy);
         fs::permissions(d / "dst.tvf", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                            ~fs::perms::others_exec);
       },
       0,
       [&](const ScratchDir& d) {
         EXPECT_EQ(d.read("dst.tvf"), copy);
         EXPECT_EQ(stat_of(d / "dst.tvf").st_uid, 0u);
         EXPECT_EQ(stat_of(d / "dst.tvf").st_mode & 07777, 0666u);
       }},
      {"own destination in a directory not open to writing",
       [&](const ScratchDir& d) {
         d.write("dst.tvf", old_copy);
         nobody_owns(d / "dst.tvf");
         fs::permissions(d.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
       },
       0, [&](const ScratchDir& d) { EXPECT_EQ(d.read("dst.tvf"), copy); }},
      {"mode of the destination",
       [&](const ScratchDir& d) {
         d.write("dst.tvf", old_copy);
         nobody_owns(d / "dst.tvf");
         fs::permissions(d / "dst.tvf",
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
       },
       0,
       [&](const ScratchDir& d) {
         EXPECT_EQ(d.read("dst.tvf"), copy);
         EXPECT_EQ(stat_of(d / "dst.tvf").st_mode & 07777, 0640u);
         EXPECT_EQ(stat_of(d / "dst.tvf").st_uid, nobody);
       }},
      {"symbolic link",
       [&](const ScratchDir& d) {
         fs::create_directory(d / "real");
         fs::permissions(d / "real", fs::perms::all);
         d.write("real/db.tvf", old_copy);
         nobody_owns(d / "real/db.tvf");
         fs::create_symlink("real/db.tvf", d / "dst.tvf");
       },
       0,
       [&](const ScratchDir& d) {
         EXPECT_TRUE(fs::is_symlink(d / "dst.tvf"));
         EXPECT_EQ(d.read("real/db.tvf"), copy);
       }},
      {"symbolic link to a file not there yet",
       [&](const ScratchDir& d) { fs::create_symlink("new.tvf", d / "dst.tvf"); }, 0,
       [&](const ScratchDir& d) {
         EXPECT_TRUE(fs::is_symlink(d / "dst.tvf"));
         EXPECT_EQ(d.read("new.tvf"), copy);
       }},
      {"hard link",
       [&](const ScratchDir& d) {
         d.write("dst.tvf", old_copy);
         nobody_owns(d / "dst.tvf");
         fs::create_hard_link(d / "dst.tvf", d / "other.tvf");
       },
       0,
       [&](const ScratchDir& d) {
         EXPECT_EQ(d.read("other.tvf"), copy);
         EXPECT_EQ(stat_of(d / "dst.tvf").st_ino, stat_of(d / "other.tvf").st_ino);
       }},
  };
  for (const PermissionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir(ScratchDir::everyone);
    dir.write("src.tvf", source_of(3));
    c.setup(dir);
    const Outcome run = tvband(dir.path(), true);
    EXPECT_EQ(run.code, c.code) << run.output;
    if (c.code == 1) {
      EXPECT_TRUE(run.output.ends_with("\nCould not open output file dst.tvf!\n")) << run.output;
    }
    c.check(dir);
    // Nothing of the staging is left beside the files.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
    fs::permissions(dir.path(), fs::perms::all);
  }
}

// A file system of 64 KiB mounted for the test's life.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_;
};

TEST(TvbandDestination, WriteThatFailsLeavesTheDestinationAsItWas) {
  struct Case {
    const char* name;
    bool exists;
    bool hard_linked;  // written in place
  };
  for (const Case& c : {Case{"new destination", false, false}, Case{"existing destination", true, false},
                        Case{"hard-linked destination", true, true}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir(ScratchDir::everyone);
    SmallFileSystem small(dir / "small");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (needs root)";
    // Some 116 KB of records, for a file system of 64 KiB: the source stands outside it.
    dir.write("src.tvf", source_of(4000));
    fs::create_symlink(dir / "src.tvf", dir / "small/src.tvf");
    if (c.exists) dir.write("small/dst.tvf", old_copy);
    if (c.hard_linked) fs::create_hard_link(dir / "small/dst.tvf", dir / "small/other.tvf");

    const Outcome run = tvband(dir / "small", false);
    EXPECT_EQ(run.code, 255) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nCould not write output file dst.tvf!\n")) << run.output;
    if (c.exists) {
      EXPECT_EQ(dir.read("small/dst.tvf"), old_copy);
    } else {
      EXPECT_FALSE(fs::exists(dir / "small/dst.tvf"));
    }
    if (c.hard_linked) {
      EXPECT_EQ(dir.read("small/other.tvf"), old_copy);
    }
    // Everything written was given back.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "small")) ++files;
    EXPECT_EQ(files, 1u + c.exists + c.hard_linked);
  }
}

}  // namespace
}  // namespace test
