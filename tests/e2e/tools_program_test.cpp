// tventry and tvband as a shell runs them: their command line, standard input from a pipe or a
// script, and the line the shell's prompt starts on.
#include <gtest/gtest.h>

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

Outcome run(const ScratchDir& dir, std::vector<std::string> argv, std::string_view input) {
  Child tool({std::move(argv), dir.path(), false, {}});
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
    const Outcome help = run(dir, {tool, "--help"}, "");
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.output.starts_with("Usage: " + name + " [--help | --version]\n")) << help.output;
    for (const char* part : {"working directory", "Exit codes: 0", " 2 an", " 255 "})
      EXPECT_NE(help.output.find(part), std::string::npos) << part;
    const Outcome version = run(dir, {tool, "--version"}, "");
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(version.output.starts_with(name + " ")) << version.output;
    // Refused before anything is asked: no prompt on standard output (the message goes to
    // standard error), no file made of the keys.
    for (std::vector<std::string> argv :
         {std::vector<std::string>{tool, "db"}, {tool, "--help", "x"}, {tool, "-v"}, {tool, ""}}) {
      const Outcome refused = run(dir, argv, "db\r\x1b");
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
    const Outcome o = run(dir, {c.tool}, c.input);
    EXPECT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(dir.read(c.file), c.expected) << o.output;
    EXPECT_TRUE(o.output.ends_with("\n")) << o.output;
    EXPECT_FALSE(o.output.ends_with("\n\n")) << o.output;
  }
}

}  // namespace
}  // namespace test
