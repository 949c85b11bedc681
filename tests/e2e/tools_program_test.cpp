// tventry and tvband as a shell runs them: their command line, standard input from a pipe or a
// script, and the line the shell's prompt starts on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace test {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  int code = -1000;
  std::string output;
};

Outcome run(const fs::path& dir, std::vector<std::string> argv, std::string_view input,
            std::vector<std::string> env = {}) {
  Child tool({std::move(argv), dir, false, std::move(env)});
  tool.send(input);
  tool.close_input();
  const std::optional<int> status = tool.wait(5s);
  return {status ? exit_code(*status) : -1000, tool.output()};
}

TEST(ToolProgram, HelpAndVersionAnswerAndOtherArgumentsAreRefused) {
  ScratchDir dir(ScratchDir::everyone);
  for (const char* tool : {TVENTRY_PATH, TVBAND_PATH}) {
    const std::string name = fs::path(tool).filename().string();
    SCOPED_TRACE(name);
    const Outcome help = run(dir.path(), {tool, "--help"}, "");
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: " + name + " [--help | --version]\n")) << help.output;
    for (const char* part : {"working directory", "Exit codes: 0", " 2 an", " 255 "})
      EXPECT_NE(help.output.find(part), std::string::npos) << part;
    const Outcome version = run(dir.path(), {tool, "--version"}, "");
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.output.starts_with(name + " ")) << version.output;
    // Refused before anything is asked: no prompt on standard output (the message goes to
    // standard error), no file made of the keys.
    for (std::vector<std::string> argv :
         {std::vector<std::string>{tool, "db"}, {tool, "--help", "x"}, {tool, "-v"}, {tool, ""}}) {
      const Outcome refused = run(dir.path(), argv, "db\r\x1b");
      EXPECT_EQ(refused.code, 2) << argv[1];
      EXPECT_EQ(refused.output, "") << argv[1];
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ToolProgram, OutputEndsWithALineEndAndLineFeedIsEnterOffATerminal) {
  ScratchDir dir(ScratchDir::everyone);
  dir.write("src.tvf", disk_record("ALDER", "201", 'C') + disk_record("BIRCH", "202", 'C'));
  struct Case {
    const char* tool;
    std::string input;
    std::string file;
    std::string expected;
  };
  for (const Case& c :
       {Case{TVENTRY_PATH, "db\n271\nbrackenford\nc\n344\neast side\n*\n\x1b", "db",
             disk_record("BRACKENFORD", "271", 'C') + disk_record("EAST SIDE", "344", '*')},
        Case{TVENTRY_PATH, "db2\r\n271\r\nnorth\r\nb\r\n", "db2", disk_record("NORTH", "271", 'B')},
        Case{TVBAND_PATH, "src\ndst\nb\nc\n", "dst.tvf",
             disk_record("ALDER", "201", 'B') + disk_record("BIRCH", "202", 'C')},
        Case{TVBAND_PATH, "src\r\ndst2\r\nbc", "dst2.tvf",
             disk_record("ALDER", "201", 'B') + disk_record("BIRCH", "202", 'C')}}) {
    SCOPED_TRACE(c.input);
    const Outcome o = run(dir.path(), {c.tool}, c.input);
    EXPECT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(dir.read(c.file), c.expected) << o.output;
    EXPECT_TRUE(o.output.ends_with("\n")) << o.output;
    EXPECT_FALSE(o.output.ends_with("\n\n")) << o.output;
  }
}

// A link that another user plants in a directory open to all after the program has looked at the
// name and before it opens the file (the file they owned there swapped for it) is refused, not
// followed: the program opens what it looked at, or nothing.
TEST(ToolProgram, LinkPlantedBetweenTheLookAndTheOpenIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link that another user owns";
  struct Case {
    const char* tool;
    const char* input;
    const char* file;
    std::string message;
  };
  for (const Case& c :
       {Case{TVENTRY_PATH, "db\r201\rnew\rc\r\x1b", "db", "\nCould not open file db.\n"},
        Case{TVBAND_PATH, "src\rdst\rb", "dst.tvf", "\nCould not open output file dst.tvf!\n"}}) {
    SCOPED_TRACE(c.tool);
    ScratchDir dir;
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string old = disk_record("OLD", "200", 'D');
    dir.write("precious.tvf", old);
    dir.write("shared/src.tvf", disk_record("ALDER", "201", 'C'));
    dir.write(fs::path("shared") / c.file, "");
    ASSERT_EQ(chown((shared / c.file).c_str(), nobody, nobody), 0);
    const Outcome o =
        run(shared, {c.tool}, c.input,
            {"LD_PRELOAD=" FILE_FAULTS_PATH, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
             "TARIVON_PLANT_LINK=" + std::string(c.file) + ":" + (dir / "precious.tvf").string()});
    ASSERT_TRUE(fs::is_symlink(shared / c.file)) << "the link was not planted";
    EXPECT_EQ(o.code, 1) << o.output;
    EXPECT_TRUE(o.output.ends_with(c.message)) << o.output;
    EXPECT_EQ(dir.read("precious.tvf"), old);
  }
}

}  // namespace
}  // namespace test
