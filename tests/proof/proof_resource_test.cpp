// Files that are not what they should be: databases and configurations that are directories,
// FIFOs, unreadable or failing, outputs that are full or FIFOs, and a PATH of 10,000 entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/tarivon.h"
#include "common/locate_file.h"
#include "common/prefix_db.h"
#include "tariff/config.h"
#include "tests/support/child_process.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"
#include "tests/support/scripted_platform.h"

namespace test {
namespace {

using namespace std::chrono_literals;

// Runs `fn` in a child process (as nobody when asked), so that a hang is caught by an alarm and a
// dropped privilege does not outlive the case. Gives its result, or -signal.
int in_child(const std::function<int()>& fn, bool as_nobody = false, unsigned seconds = 3) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    if (as_nobody && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(126);
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return exit_code(status);
}
constexpr int hung = -SIGALRM;

// The kinds of non-database a name can lead to.
enum class Bad { directory, fifo, unreadable, read_error };
const char* name_of(Bad b) {
  switch (b) {
    case Bad::directory:
      return "a directory";
    case Bad::fifo:
      return "a FIFO with no writer";
    case Bad::unreadable:
      return "an unreadable file";
    case Bad::read_error:
      return "a file whose reading fails";
  }
  return "";
}

// Makes `name` in `dir` the bad thing; gives the path to use for it.
std::string make_bad(const ScratchDir& dir, const std::string& name, Bad b, const std::string& content) {
  const fs::path p = dir / name;
  switch (b) {
    case Bad::directory:
      fs::create_directory(p);
      break;
    case Bad::fifo:
      mkfifo(p.c_str(), 0666);
      break;
    case Bad::unreadable:
      dir.write(name, content);
      fs::permissions(p, fs::perms::none);
      break;
    case Bad::read_error:
      return "/proc/self/mem";  // opens, then every read fails with EIO
  }
  return p.string();
}

constexpr Bad all_bad[] = {Bad::directory, Bad::fifo, Bad::unreadable, Bad::read_error};

TEST(ResourceTest, DatabaseThatCannotBeReadIsNotFoundAndIsBlankedAtStartUp) {
  for (Bad b : all_bad) {
    SCOPED_TRACE(name_of(b));
    ScratchDir dir(ScratchDir::everyone);
    const std::string name = make_bad(dir, "DB.TVF", b, disk_record("HARBOUR", "344", 'B'));
    const bool as_nobody = b == Bad::unreadable;
    EXPECT_EQ(in_child(
                  [&] {
                    common::PrefixRecord r;
                    return common::find_prefix("344", name, r) ? 1 : 0;
                  },
                  as_nobody),
              0)
        << "found, crashed or hung (" << hung << ")";
    if (b == Bad::read_error) continue;  // it opens: the start-up check keeps it, as it should
    EXPECT_EQ(in_child(
                  [&] {
                    tariff::Configuration c;
                    c.database_names = {name, name, name};
                    tariff::check_databases(c);
                    return c.database_names[0].empty() && c.database_names[2].empty() ? 0 : 1;
                  },
                  as_nobody),
              0)
        << "kept, crashed or hung (" << hung << ")";
  }
}

std::string good_configuration() {
  return test::config_text({"DB.TVF", "DB.TVF", "DB.TVF"}, test::counting_rates(10));
}

// A whole tarivon run in the child, in `cwd` with `path` for PATH: its exit code, plus 16 when
// it wrote the missing-configuration message.
int tarivon_in(const fs::path& cwd, const std::string& path, bool as_nobody) {
  return in_child(
      [&] {
        if (chdir(cwd.c_str()) != 0) return 125;
        setenv("PATH", path.c_str(), 1);
        // Only the current directory and PATH: no configuration of the user's may answer.
        unsetenv("TARIVON_CFG");
        setenv("XDG_CONFIG_HOME", (cwd / "no-config-home").c_str(), 1);
        test::ScriptedPlatform platform;
        platform.at_next_wait().key(' ').at_next_wait().key(' ').at_next_wait().key(kit::keys::esc);
        const std::string_view args[] = {"tarivon"};
        const int code = analyzer::run_tarivon(platform, args);
        return code + (platform.output == tariff::config_missing_message ? 16 : 0);
      },
      as_nobody, 10);
}
constexpr int ran = 0, missing_config = 1 + 16;

TEST(ResourceTest, ConfigurationThatCannotBeReadEndsTarivonWithItsMessage) {
  for (Bad b : all_bad) {
    if (b == Bad::read_error) continue;  // the name is fixed: no /proc file can stand in for it
    SCOPED_TRACE(name_of(b));
    ScratchDir dir(ScratchDir::everyone);
    make_bad(dir, "TARIVON.CFG", b, good_configuration());
    EXPECT_EQ(tarivon_in(dir.path(), "", b == Bad::unreadable), missing_config);
  }
}

// A directory that holds the name is no configuration, and the one along PATH is not used in its
// stead: the user would get rates from somewhere they did not look.
TEST(ResourceTest, ConfigurationDirectoryIsReportedNotPassedOverForOneInPath) {
  ScratchDir dir(ScratchDir::everyone);
  make_bad(dir, "TARIVON.CFG", Bad::directory, "");
  make_bad(dir, "TARIVON.CFG/x", Bad::fifo, "");
  ScratchDir other(ScratchDir::everyone);
  other.write("TARIVON.CFG", good_configuration());
  EXPECT_EQ(tarivon_in(dir.path(), "/nonexistent:" + other.path().string(), false), missing_config);
}

// ---- a PATH of 10,000 entries ------------------------------------------------------------

struct PathCase {
  const char* name;
  std::function<std::string(const ScratchDir& dirs, int i)> entry;  // the i-th entry of 10,000
  std::size_t directories;  // how many directories the entries name that exist
};

TEST(ResourceTest, PathOfTenThousandEntriesIsSearchedInOrderWithoutHanging) {
  ScratchDir dirs(ScratchDir::everyone);
  fs::create_directory(dirs / "full");
  for (int i = 0; i < 20; ++i) dirs.write("full/file" + std::to_string(i), "");
  fs::create_directory(dirs / "last");
  dirs.write("last/TARIVON.CFG", good_configuration());
  dirs.write("a_file", "");
  const std::vector<PathCase> cases = {
      {"missing directories",
       [](const ScratchDir& d, int i) { return (d / ("missing" + std::to_string(i))).string(); }, 0},
      {"one directory of 20 files, 10,000 times",
       [](const ScratchDir& d, int) { return (d / "full").string(); }, 1},
      {"empty entries and files",
       [](const ScratchDir& d, int i) { return i % 2 ? std::string() : (d / "a_file").string(); }, 0},
      {"long names", [](const ScratchDir&, int i) { return "/" + std::string(200, 'x') + std::to_string(i); },
       0},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    for (int i = 0; i < 10000; ++i) path += c.entry(dirs, i) + ":";
    const auto start = Clock::now();
    const std::size_t listed = common::directories_listed();
    EXPECT_FALSE(common::locate_file("TARIVON.CFG", path.c_str()));
    const std::string with_last = path + (dirs / "last").string();
    const std::optional<fs::path> found = common::locate_file("tarivon.cfg", with_last.c_str());
    // Only a guard against a lookup that never ends: the speed is measured by the benchmarks, and a
    // slow or loaded machine (two cores, sanitizers) takes several seconds here.
    EXPECT_LT(Clock::now() - start, 60s);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, dirs / "last" / "TARIVON.CFG");
    // Each directory at most once for both lookups, the working directory and "last" among them.
    EXPECT_LE(common::directories_listed() - listed, c.directories + 2);
  }
  // tarivon itself finds its configuration behind the 10,000 entries and runs.
  std::string path;
  for (int i = 0; i < 10000; ++i) path += (dirs / ("missing" + std::to_string(i))).string() + ":";
  ScratchDir cwd(ScratchDir::everyone);
  cwd.write("DB.TVF", disk_record("HARBOUR", "344", 'B'));
  EXPECT_EQ(tarivon_in(cwd.path(), path + (dirs / "last").string(), false), ran);
}

// ---- the tools' files ----------------------------------------------------------------------

struct ToolCase {
  const char* name;
  const char* tool;
  std::function<void(const ScratchDir&)> setup;
  std::string keys;
  bool as_nobody;
  int code;
  std::string message;
};

TEST(ResourceTest, ToolsRefuseFilesTheyCannotUse) {
  const std::string rec = disk_record("HARBOUR", "344", 'B');
  auto source = [rec](const ScratchDir& d) { d.write("src.tvf", rec); };
  auto full = [](const ScratchDir& d, const std::string& name) { fs::create_symlink("/dev/full", d / name); };
  const std::vector<ToolCase> cases = {
      {"tventry output directory", TVENTRY_PATH, [](const ScratchDir& d) { fs::create_directory(d / "out"); },
       "out\r", false, 1, "\nCould not open file out."},
      {"tventry output FIFO without reader", TVENTRY_PATH,
       [](const ScratchDir& d) { mkfifo((d / "out").c_str(), 0666); }, "out\r", false, 1,
       "\nCould not open file out."},
      {"tventry output unwritable", TVENTRY_PATH,
       [](const ScratchDir& d) {
         d.write("out", "");
         fs::permissions(d / "out", fs::perms::owner_read);
       },
       "out\r", true, 1, "\nCould not open file out."},
      {"tventry output /dev/full", TVENTRY_PATH, [&](const ScratchDir& d) { full(d, "out"); },
       "out\r344\rharbour\rb\r\x1b", false, 255, "\nCould not write file out."},
      {"tvband source directory", TVBAND_PATH,
       [](const ScratchDir& d) { fs::create_directory(d / "src.tvf"); }, "src\r", false, 1,
       "\nCould not open file name src.tvf!"},
      {"tvband source FIFO without writer", TVBAND_PATH,
       [](const ScratchDir& d) { mkfifo((d / "src.tvf").c_str(), 0666); }, "src\r", false, 1,
       "\nCould not open file name src.tvf!"},
      {"tvband source unreadable", TVBAND_PATH,
       [&](const ScratchDir& d) {
         source(d);
         fs::permissions(d / "src.tvf", fs::perms::none);
       },
       "src\r", true, 1, "\nCould not open file name src.tvf!"},
      {"tvband destination directory", TVBAND_PATH,
       [&](const ScratchDir& d) {
         source(d);
         fs::create_directory(d / "dst.tvf");
       },
       "src\rdst\r", false, 1, "\nCould not open output file dst.tvf!"},
      {"tvband destination FIFO without reader", TVBAND_PATH,
       [&](const ScratchDir& d) {
         source(d);
         mkfifo((d / "dst.tvf").c_str(), 0666);
       },
       "src\rdst\r", false, 1, "\nCould not open output file dst.tvf!"},
      {"tvband destination /dev/full", TVBAND_PATH,
       [&](const ScratchDir& d) {
         source(d);
         full(d, "dst.tvf");
       },
       "src\rdst\rb", false, 255, "\nCould not write output file dst.tvf!"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir(ScratchDir::everyone);
    c.setup(dir);
    Child tool({{c.tool}, dir.path(), c.as_nobody, {}});
    tool.send(c.keys);
    tool.close_input();  // the end of input after the keys: a program waiting for more ends too
    const std::optional<int> status = tool.wait(3s);
    EXPECT_TRUE(status) << "the program hangs; it wrote: " << tool.output();
    if (!status) continue;
    EXPECT_EQ(exit_code(*status), c.code) << tool.output();
    EXPECT_NE(tool.output().find(c.message), std::string::npos) << tool.output();
  }
}

TEST(ResourceTest, RandomBytesAsADatabaseAreSearchedWithoutHarm) {
  ScratchDir dir(ScratchDir::everyone);
  std::string bytes(4 << 20, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    c = static_cast<char>(x >> 56);
  }
  // No Ctrl-Z, so that the whole file is read.
  for (char& c : bytes)
    if (c == common::ctrl_z) c = 'Z';
  dir.write("RANDOM.TVF", bytes);
  for (const char* prefix : {"344", "", "\xff\xff\xff"}) {
    common::PrefixRecord r;
    common::find_prefix(prefix, (dir / "RANDOM.TVF").string(), r);
    EXPECT_NE(std::memchr(r.locale.data(), 0, r.locale.size()), nullptr);
    EXPECT_NE(std::memchr(r.prefix.data(), 0, r.prefix.size()), nullptr);
    EXPECT_NE(std::memchr(r.band.data(), 0, r.band.size()), nullptr);
  }
}

// Bytes no typed record holds but a foreign file may: a NUL, control bytes, the top of CP437.
const std::vector<std::string> odd_records = {
    disk_record(std::string("RU OAHRB      \0", 15), "344", 'B'),
    disk_record("HAPBOUR     \x03", "340", 'D'),
    disk_record("\xff\xfeLOW TARRING", "566", '*'),
};

TEST(ResourceTest, TvbandKeepsRecordsWithOddBytesAtFullWidth) {
  ScratchDir dir(ScratchDir::everyone);
  std::string source;
  for (const std::string& r : odd_records) source += r;
  dir.write("src.tvf", source);
  Child tool({{TVBAND_PATH}, dir.path(), false, {}});
  tool.send("src\rdst\rbcd");
  tool.close_input();
  const std::optional<int> status = tool.wait(3s);
  ASSERT_TRUE(status);
  EXPECT_EQ(exit_code(*status), 0) << tool.output();
  const std::string copy = dir.read("dst.tvf");
  ASSERT_EQ(copy.size(), source.size()) << "a record changed its length";
  const std::string bands = "BCD";
  for (std::size_t i = 0; i < odd_records.size(); ++i) {
    std::string want = odd_records[i];
    want[26] = bands[i];
    EXPECT_EQ(copy.substr(i * 29, 29), want) << "record " << i;
  }
}

TEST(ResourceTest, TvdbExportOfACheckedDatabaseImportsBack) {
  for (const std::string& r : odd_records) {
    SCOPED_TRACE(r.substr(0, 23));
    ScratchDir dir(ScratchDir::everyone);
    dir.write("DB.TVF", r);
    Child check({{TVDB_PATH, "check", "DB.TVF"}, dir.path(), false, {}});
    const std::optional<int> checked = check.wait(3s);
    ASSERT_TRUE(checked);
    if (exit_code(*checked) != 0) continue;  // called unsound: nothing to give back
    Child exporter({{TVDB_PATH, "export", "DB.TVF"}, dir.path(), false, {}});
    ASSERT_TRUE(exporter.wait(3s));
    dir.write("DB.CSV", exporter.output());
    Child importer({{TVDB_PATH, "import", "DB.CSV", "COPY.TVF"}, dir.path(), false, {}});
    const std::optional<int> imported = importer.wait(3s);
    ASSERT_TRUE(imported);
    EXPECT_EQ(exit_code(*imported), 0) << "the check passed it, the import refuses its export";
    EXPECT_EQ(dir.read("COPY.TVF"), r) << "the record came back changed";
  }
}

}  // namespace
}  // namespace test
