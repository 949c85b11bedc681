// tvband's destination as an ordinary user meets it: write-protected, owned by another user, in a
// directory they cannot write, a symbolic or hard link, and on a file system that fills up; and as
// the copy can end: signals, a second run, read errors, syncs that fail, no unnamed files.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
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
Outcome tvband(const fs::path& dir, bool as_nobody, std::vector<std::string> env = {},
               std::vector<std::string> argv = {TVBAND_PATH}) {
  if (as_nobody)
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  Child tool({argv, dir, false, env});
  tool.send("src\rdst\rb");
  tool.close_input();
  const std::optional<int> status = tool.wait(5s);
  return {status ? exit_code(*status) : -1000, tool.output()};
}

// The fault library preloaded, with the variable that chooses the fault.
std::vector<std::string> with_fault(const std::string& variable) {
  return {"LD_PRELOAD=" FILE_FAULTS_PATH, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0", variable};
}

// Waits until the child has written `text`; false when it ended or took too long.
bool wait_for(Child& child, std::string_view text) {
  const auto deadline = Clock::now() + 5s;
  while (child.output().find(text) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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

// The disk that holds the destination and the temporary directory nearly full: the old contents
// cannot be saved, so the destination written in place is not touched at all.
TEST(TvbandDestination, NoRoomForTheBackupLeavesTheDestinationUntouched) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0)
    GTEST_SKIP() << "needs root and unshare to give tvband a temporary directory on a small file system";
  ScratchDir dir(ScratchDir::everyone);
  SmallFileSystem small(dir / "small");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here";
  const std::string old = source_of(1200);  // 34,800 bytes of the 64 KiB: no room for a second copy
  dir.write("small/dst.tvf", old);
  fs::create_hard_link(dir / "small/dst.tvf", dir / "small/other.tvf");
  dir.write("src.tvf", source_of(2500));  // more than the file system holds
  // The source (and the program) are opened before the small file system hides the directory they
  // may be in, and reached through their descriptors; /tmp is the small file system for this run alone.
  fs::create_symlink("/proc/self/fd/3", dir / "small/src.tvf");
  const Outcome run = tvband(dir / "small", false, {"TMPDIR=/tmp"},
                             {"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                              R"(exec 3<"$0" 4<"$1" && mount --bind . /tmp && exec /proc/self/fd/4)",
                              (dir / "src.tvf").string(), TVBAND_PATH});
  EXPECT_EQ(run.code, 1) << run.output;
  EXPECT_TRUE(run.output.ends_with("\nCould not open output file dst.tvf!\n")) << run.output;
  EXPECT_TRUE(dir.read("small/dst.tvf") == old) << "the destination was changed";
  EXPECT_EQ(names_in(dir / "small"), (std::vector<std::string>{"dst.tvf", "other.tvf", "src.tvf"}));
}

// An in-place copy ended by a signal at a question, by a file-size limit on the way, or killed:
// the destination and its other links hold what they held.
TEST(TvbandDestination, EndingSignalsLeaveAnInPlaceDestinationAsItWas) {
  struct Case {
    const char* name;
    int sig;               // sent at the first question; 0: none
    const char* limit;     // a file-size limit, in blocks of 512 bytes, for the whole run
    bool backup_may_stay;  // SIGKILL: the backup stays, holding what the destination holds
  };
  for (const Case& c : {Case{"SIGINT", SIGINT, nullptr, false}, Case{"SIGTERM", SIGTERM, nullptr, false},
                        Case{"SIGHUP", SIGHUP, nullptr, false}, Case{"SIGQUIT", SIGQUIT, nullptr, false},
                        Case{"file-size limit", 0, "4", false}, Case{"SIGKILL", SIGKILL, nullptr, true}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("src.tvf", source_of(300));
    dir.write("dst.tvf", old_copy);
    fs::create_hard_link(dir / "dst.tvf", dir / "other.tvf");
    std::vector<std::string> argv = {TVBAND_PATH};
    if (c.limit)
      argv = {"/bin/sh", "-c", std::string("ulimit -f ") + c.limit + R"(; exec "$0")", TVBAND_PATH};
    Child tool({argv, dir.path(), false, {}});
    tool.send(c.sig ? "src\rdst\r" : "src\rdst\rb");
    if (c.sig) {
      ASSERT_TRUE(wait_for(tool, "Band (*,B,C,D) = ")) << tool.output();
      tool.kill(c.sig);
    }
    const std::optional<int> status = tool.wait(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), -(c.sig ? c.sig : SIGXFSZ));
    EXPECT_EQ(dir.read("dst.tvf"), old_copy);
    EXPECT_EQ(dir.read("other.tvf"), old_copy);
    std::vector<std::string> names = names_in(dir.path());
    if (c.backup_may_stay) std::erase(names, "dst.tvf.tvband-backup");
    EXPECT_EQ(names, (std::vector<std::string>{"dst.tvf", "other.tvf", "src.tvf"}));
    // A backup that holds what the destination holds lost nothing: the next run takes it away.
    const Outcome next = tvband(dir.path(), false);
    EXPECT_EQ(next.code, 0) << next.output;
    EXPECT_EQ(dir.read("other.tvf"), copy_of(300));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst.tvf", "other.tvf", "src.tvf"}));
  }
}

// A second run on a destination that one is writing (by another of its names) waits a moment, then
// gives up and leaves it to the first.
TEST(TvbandDestination, SecondRunOnTheSameFileGivesWay) {
  ScratchDir dir;
  dir.write("src.tvf", source_of(300));
  dir.write("dst.tvf", old_copy);
  fs::create_hard_link(dir / "dst.tvf", dir / "other.tvf");
  Child first({{TVBAND_PATH}, dir.path(), false, {}});
  first.send("src\rdst\r");
  ASSERT_TRUE(wait_for(first, "Band (*,B,C,D) = ")) << first.output();
  dir.write("osrc.tvf", disk_record("OTHER", "555", 'C'));
  Child second({{TVBAND_PATH}, dir.path(), false, {}});
  second.send("osrc\rother\rd");
  second.close_input();
  const std::optional<int> status = second.wait(5s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exit_code(*status), 1);
  EXPECT_TRUE(second.output().ends_with("\nAnother run is writing output file other.tvf!\n"))
      << second.output();
  EXPECT_EQ(dir.read("dst.tvf"), old_copy);
  first.send("b");
  first.close_input();
  ASSERT_TRUE(first.wait(5s));
  EXPECT_EQ(dir.read("other.tvf"), copy_of(300));
}

// A source whose reads fail, at once or after a megabyte: no copy replaces the destination.
TEST(TvbandDestination, ReadErrorInTheSourceIsNoEndOfIt) {
  struct Case {
    const char* name;
    bool proc_mem;  // the source is /proc/self/mem, whose first read fails
    std::vector<std::string> env;
  };
  for (const Case& c :
       {Case{"a file whose first read fails", true, {}},
        Case{"a read that fails after 1 MB", false, with_fault("TARIVON_FAIL_READ_AFTER=1048576")}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.proc_mem) {
      fs::create_symlink("/proc/self/mem", dir / "src.tvf");
    } else {
      dir.write("src.tvf", source_of(80000));  // 2.3 MB
    }
    dir.write("dst.tvf", old_copy);
    const Outcome run = tvband(dir.path(), false, c.env);
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nCould not read file name src.tvf!\n")) << run.output;
    EXPECT_EQ(dir.read("dst.tvf"), old_copy);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"dst.tvf", "src.tvf"}));
  }
}

// ACL entries and extended attributes stay with the destination, and its group gains nothing.
TEST(TvbandDestination, KeepsAclEntriesAndExtendedAttributes) {
  ScratchDir dir;
  dir.write("src.tvf", source_of(3));
  dir.write("dst.tvf", old_copy);
  ASSERT_EQ(chmod((dir / "dst.tvf").c_str(), 0640), 0);
  // user::rw-, user:nobody:rw-, group::r--, mask::rw-, other::--- as the kernel keeps it.
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  struct {
    std::uint32_t version = 2;
    Entry entries[5] = {{0x01, 6, ~0u}, {0x02, 6, nobody}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
  } acl;
  const std::string acl_bytes(reinterpret_cast<const char*>(&acl), sizeof acl);
  if (setxattr((dir / "dst.tvf").c_str(), "system.posix_acl_access", acl_bytes.data(), acl_bytes.size(), 0) !=
          0 ||
      setxattr((dir / "dst.tvf").c_str(), "user.origin", "survey", 6, 0) != 0)
    GTEST_SKIP() << "the file system here keeps no ACLs or user attributes";
  const Outcome run = tvband(dir.path(), false);
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(dir.read("dst.tvf"), copy_of(3));
  auto attribute = [&](const char* name) {
    std::string value(256, '\0');
    const ssize_t n = getxattr((dir / "dst.tvf").c_str(), name, value.data(), value.size());
    value.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return value;
  };
  EXPECT_EQ(attribute("system.posix_acl_access"), acl_bytes);
  EXPECT_EQ(attribute("user.origin"), "survey");
  EXPECT_EQ(stat_of(dir / "dst.tvf").st_mode & 07777, 0660u);  // the group bits show the mask, as before
}

// The copy is in place when the sync of its directory fails: said so, not called a failed write.
TEST(TvbandDestination, FailedSyncOfTheDirectoryIsSaidAsItIs) {
  ScratchDir dir;
  dir.write("src.tvf", source_of(3));
  dir.write("dst.tvf", old_copy);
  const Outcome run = tvband(dir.path(), false, with_fault("TARIVON_FAIL_FSYNC=directories"));
  EXPECT_EQ(run.code, 255) << run.output;
  EXPECT_TRUE(run.output.ends_with("\nOutput file dst.tvf is written but may not be on the disk yet!\n"))
      << run.output;
  EXPECT_EQ(dir.read("dst.tvf"), copy_of(3));
}

// Where the file system makes no unnamed files, the named scratch file says what it is, and a
// signal that ends the run takes it away.
TEST(TvbandDestination, NamedScratchFileGoesWithAnEndingSignal) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "staged");
    ScratchDir dir;
    dir.write("src.tvf", source_of(3));
    dir.write("dst.tvf", old_copy);
    fs::create_directory(dir / "tmp");
    if (in_place) fs::create_hard_link(dir / "dst.tvf", dir / "other.tvf");
    std::vector<std::string> env = with_fault("TARIVON_NO_TMPFILE=1");
    env.push_back("TMPDIR=" + (dir / "tmp").string());
    Child tool({{TVBAND_PATH}, dir.path(), false, env});
    tool.send("src\rdst\r");
    ASSERT_TRUE(wait_for(tool, "Band (*,B,C,D) = ")) << tool.output();
    std::vector<std::string> scratch;
    for (const fs::path& d : {dir.path(), dir / "tmp"})
      for (const std::string& name : names_in(d))
        if (name.find("tvband-") != std::string::npos) scratch.push_back(name);
    EXPECT_FALSE(scratch.empty());
    for (const std::string& name : scratch) EXPECT_NE(name.find("tvband-"), std::string::npos) << name;
    tool.kill(SIGTERM);
    ASSERT_TRUE(tool.wait(5s));
    EXPECT_EQ(names_in(dir.path()), in_place
                                        ? (std::vector<std::string>{"dst.tvf", "other.tvf", "src.tvf", "tmp"})
                                        : (std::vector<std::string>{"dst.tvf", "src.tvf", "tmp"}));
    EXPECT_TRUE(names_in(dir / "tmp").empty());
    EXPECT_EQ(dir.read("dst.tvf"), old_copy);
  }
}

// A symbolic link that another user planted in a directory open to all (sticky, as /tmp) is not
// followed, whether it leads to a file or to none yet.
TEST(TvbandDestination, RefusesALinkPlantedInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link another user owns";
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "to a file" : "to no file yet");
    ScratchDir dir;
    fs::create_directory(dir / "shared");
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
    dir.write("shared/src.tvf", source_of(3));
    if (target_exists) dir.write("precious.tvf", old_copy);
    fs::create_symlink(dir / "precious.tvf", dir / "shared/dst.tvf");
    ASSERT_EQ(lchown((dir / "shared/dst.tvf").c_str(), nobody, nobody), 0);
    const Outcome run = tvband(dir / "shared", false);
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_TRUE(run.output.ends_with("\nCould not open output file dst.tvf!\n")) << run.output;
    EXPECT_EQ(fs::exists(dir / "precious.tvf"), target_exists);
    if (target_exists) {
      EXPECT_EQ(dir.read("precious.tvf"), old_copy);
    }
  }
}

// An output file that another user put in a directory open to all (sticky, as /tmp) is not written:
// that user could read the copy and change it after. The runner's own file there is.
TEST(TvbandDestination, RefusesAFileAnotherUserPutInAStickyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file another user owns";
  for (const bool theirs : {true, false}) {
    SCOPED_TRACE(theirs ? "another user's file" : "own file");
    ScratchDir dir;
    fs::create_directory(dir / "shared");
    ASSERT_EQ(chmod((dir / "shared").c_str(), 01777), 0);
    dir.write("shared/src.tvf", source_of(3));
    dir.write("shared/dst.tvf", old_copy);
    ASSERT_EQ(chmod((dir / "shared/dst.tvf").c_str(), 0666), 0);
    if (theirs) {
      ASSERT_EQ(chown((dir / "shared/dst.tvf").c_str(), nobody, nobody), 0);
    }
    const Outcome run = tvband(dir / "shared", false);
    if (theirs) {
      EXPECT_EQ(run.code, 1) << run.output;
      EXPECT_TRUE(run.output.ends_with("\nCould not open output file dst.tvf!\n")) << run.output;
      EXPECT_EQ(dir.read("shared/dst.tvf"), old_copy);
    } else {
      EXPECT_EQ(run.code, 0) << run.output;
      EXPECT_NE(dir.read("shared/dst.tvf"), old_copy);
    }
  }
}

}  // namespace
}  // namespace test
