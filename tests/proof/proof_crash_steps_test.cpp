// Each writer ended by a crash at every call that changes a file, in turn, on the sample databases:
// what it writes is then the old file or the new one (tventry: every record whose band was given,
// each whole), and nothing of the run is left but a backup that the next run reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace test {
namespace {

using namespace std::chrono_literals;

constexpr int crashed = 99;  // the preload's exit status at the chosen call

const std::string sample_dir = TARIVON_DATA_DIR;

std::string sample(const char* name) {
  return read_file(fs::path(sample_dir) / name);
}

struct Ran {
  int code = -1000;
  std::string output;
};

// A whole session, the preload counting its calls and ending it at `crash_at` (0: never).
Ran run(const ScratchDir& dir, const std::vector<std::string>& argv, const std::string& input,
        long crash_at) {
  std::vector<std::string> env = {
      "LD_PRELOAD=" CRASH_AT_CALL_PATH, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
      "TMPDIR=" + (dir / "tmp").string(), "TARIVON_CRASH_AT=" + std::to_string(crash_at),
      "TARIVON_CRASH_COUNT=" + (dir / "count").string()};
  Child tool({argv, dir / "work", false, env, true});
  tool.send(input);
  tool.close_input();
  const std::optional<int> status = tool.wait(10s);
  return {status ? exit_code(*status) : -1000, tool.output()};
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

struct Scenario {
  const char* name;
  std::vector<std::string> argv;
  std::string input;
  std::vector<std::pair<std::string, std::string>> files;  // in work/ before the run
  std::string target;                                      // the file written, in work/
  std::vector<std::string> links;                          // hard links to it, made before the run
  bool appends_records = false;  // tventry: a prefix of the new records is right after any call
};

// Records of prefixes the database does not hold, for tventry and tvdb import.
std::vector<std::string> free_prefixes(const std::string& db, std::size_t n) {
  std::vector<std::string> free;
  for (int p = 200; p < 1000 && free.size() < n; ++p)
    if (db.find(std::to_string(p) + "*\r") == std::string::npos &&
        db.find(std::to_string(p) + "B\r") == std::string::npos &&
        db.find(std::to_string(p) + "C\r") == std::string::npos &&
        db.find(std::to_string(p) + "D\r") == std::string::npos)
      free.push_back(std::to_string(p));
  return free;
}

std::vector<Scenario> scenarios() {
  const std::string answers = "src\ndst\n" + std::string(400, 'b');
  const std::string ac312 = sample("AC312.TVF"), ac708 = sample("AC708.TVF"), ac815 = sample("AC815.TVF");
  std::string csv = "prefix,locality,band\n", entry = "db.tvf\n";
  const char bands[] = "*BCD";
  int i = 0;
  for (const std::string& p : free_prefixes(ac815, 6)) {
    csv += p + ",NEW PLACE " + std::to_string(i) + "," + bands[i % 4] + "\n";
    entry += p + "\nnew place " + std::to_string(i) + "\n" + bands[i % 4] + "\n";
    ++i;
  }
  entry += "\x1b";
  return {
      {"tvband, a new destination", {TVBAND_PATH}, answers, {{"src.tvf", ac312}}, "dst.tvf", {}},
      {"tvband, staged beside the destination",
       {TVBAND_PATH},
       answers,
       {{"src.tvf", ac312}, {"dst.tvf", ac708}},
       "dst.tvf",
       {}},
      {"tvband, in place over a hard-linked destination",
       {TVBAND_PATH},
       answers,
       {{"src.tvf", ac312}, {"dst.tvf", ac708}},
       "dst.tvf",
       {"other.tvf"}},
      {"tventry, appending", {TVENTRY_PATH}, entry, {{"db.tvf", ac815}}, "db.tvf", {}, true},
      {"tvdb import, a new database", {TVDB_PATH, "import", "-", "new.tvf"}, csv, {}, "new.tvf", {}},
      {"tvdb import, an existing database",
       {TVDB_PATH, "import", "-", "db.tvf"},
       csv,
       {{"db.tvf", ac815}},
       "db.tvf",
       {}},
      {"tvdb import, in place",
       {TVDB_PATH, "import", "-", "db.tvf"},
       csv,
       {{"db.tvf", ac815}},
       "db.tvf",
       {"other.tvf"}},
  };
}

void lay_out(const ScratchDir& dir, const Scenario& s) {
  std::error_code ec;
  fs::remove_all(dir / "work", ec);
  fs::remove_all(dir / "tmp", ec);
  fs::create_directory(dir / "work");
  fs::create_directory(dir / "tmp");
  for (const auto& [name, bytes] : s.files) dir.write(fs::path("work") / name, bytes);
  for (const std::string& link : s.links) fs::create_hard_link(dir / "work" / s.target, dir / "work" / link);
}

long count_of(const ScratchDir& dir) {
  return std::stol(read_file(dir / "count"));
}

// The file after a crash: exactly the old or the new one; for an appending writer, the old one and
// whole records of the new, in order.
void expect_old_or_new(const Scenario& s, const std::optional<std::string>& now, const std::string* old,
                       const std::string& fresh, long n) {
  if (s.appends_records) {
    ASSERT_TRUE(now) << "call " << n;
    ASSERT_TRUE(now->starts_with(*old) && fresh.starts_with(*now)) << "call " << n;
    EXPECT_EQ((now->size() - old->size()) % 29, 0u) << "call " << n << ": a record cut short";
    return;
  }
  if (now && *now == fresh) return;
  if (old == nullptr) {
    EXPECT_FALSE(now) << "call " << n << ": a new file that is not the whole copy";
  } else {
    EXPECT_TRUE(now && *now == *old) << "call " << n << ": neither the old file nor the new one";
  }
}

TEST(CrashSteps, EveryCallOfEveryWriterLeavesTheOldFileOrTheNew) {
  if (access("/proc/self/fd", F_OK) != 0) GTEST_SKIP() << "needs /proc";
  ScratchDir dir;
  long tried = 0;
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    lay_out(dir, s);
    const std::set<std::string> before = names_in(dir / "work");
    std::optional<std::string> old_bytes;
    if (fs::exists(dir / "work" / s.target)) old_bytes = dir.read(fs::path("work") / s.target);
    const Ran whole = run(dir, s.argv, s.input, 0);
    ASSERT_EQ(whole.code, 0) << whole.output;
    const std::string fresh = dir.read(fs::path("work") / s.target);
    const long calls = count_of(dir);
    ASSERT_GT(calls, 0);

    for (long n = 1; n <= calls; ++n, ++tried) {
      lay_out(dir, s);
      const Ran cut = run(dir, s.argv, s.input, n);
      ASSERT_EQ(cut.code, crashed) << "call " << n << " of " << calls << ": " << cut.output;
      std::optional<std::string> now;
      if (fs::exists(dir / "work" / s.target)) now = dir.read(fs::path("work") / s.target);
      for (const std::string& link : s.links)
        EXPECT_EQ(dir.read(fs::path("work") / link), now.value_or(""))
            << "call " << n << ": a link split off";

      // What may stand beside it: a backup, or the copy linked under its scratch name before the
      // rename (the next run, holding the lock, puts its own there).
      std::vector<std::string> backups;
      bool left = false;
      for (const std::string& name : names_in(dir / "work")) {
        if (before.contains(name) || name == s.target) continue;
        left = true;
        const bool backup = name.ends_with("-backup"), linked = name.ends_with("-new");
        EXPECT_TRUE(backup || linked) << "call " << n << ": left " << name;
        if (backup) backups.push_back((dir / "work" / name).string());
      }
      for (const std::string& name : names_in(dir / "tmp")) {
        left = true;
        EXPECT_NE(name.find("-backup-"), std::string::npos) << "call " << n << ": left tmp/" << name;
        backups.push_back((dir / "tmp" / name).string());
      }
      const bool torn = !backups.empty() && now != read_file(backups[0]);
      if (torn) {
        EXPECT_EQ(read_file(backups[0]), old_bytes.value_or(""))
            << "call " << n << ": the backup is not the old file";
      } else {
        expect_old_or_new(s, now, old_bytes ? &*old_bytes : nullptr, fresh, n);
      }
      EXPECT_FALSE(left && s.appends_records) << "call " << n;
      if (HasFailure() || !left) {
        if (HasFailure()) return;
        continue;
      }

      // The next run reports a backup that differs from the file; otherwise it does its work and
      // leaves nothing of either run behind.
      const Ran next = run(dir, s.argv, s.input, 0);
      if (torn) {
        EXPECT_EQ(next.code, 1) << "call " << n;
        EXPECT_NE(next.output.find(backups[0]), std::string::npos) << "call " << n << ": " << next.output;
      } else {
        std::set<std::string> after = before;
        after.insert(s.target);
        EXPECT_EQ(next.code, 0) << "call " << n << ": " << next.output;
        EXPECT_EQ(dir.read(fs::path("work") / s.target), fresh) << "call " << n;
        EXPECT_EQ(names_in(dir / "work"), after) << "call " << n;
        EXPECT_TRUE(names_in(dir / "tmp").empty()) << "call " << n;
      }
      if (HasFailure()) return;
    }
  }
  std::cout << "crash points tried: " << tried << "\n";
  RecordProperty("crash_points", static_cast<int>(tried));
}

}  // namespace
}  // namespace test
