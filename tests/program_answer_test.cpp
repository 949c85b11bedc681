// What the five built programs answer to --help and --version: the version with its copyright and
// licence, and a non-zero exit with a message when the answer cannot be written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "tests/support/files.h"

namespace {

struct Program {
  std::string name;
  std::string path;
  int unwritten;  // the exit code when the answer cannot be written
};

const Program programs[] = {
    {"tarivon", TARIVON_PATH, 1}, {"tventry", TVENTRY_PATH, 1}, {"tvband", TVBAND_PATH, 1},
    {"tvquery", TVQUERY_PATH, 3}, {"tvdb", TVDB_PATH, 1},
};

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The program with `args` and its standard output as `redirect` gives it (">out" for a file to
// read back), standard input empty.
Outcome run(const test::ScratchDir& dir, const Program& p, const std::string& args,
            const std::string& redirect) {
  const std::string command =
      "cd '" + dir.path().string() + "' && '" + p.path + "' " + args + " </dev/null " + redirect + " 2>err";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::read_file(dir / "out"),
          test::read_file(dir / "err")};
}

// The year the licence gives, which the copyright line must repeat.
std::string licence_year() {
  std::smatch m;
  const std::string licence = test::read_file(LICENSE_PATH);
  if (!std::regex_search(licence, m, std::regex("Copyright \\(c\\) ([0-9]{4}) The TARIVON developers")))
    return "no copyright line in " LICENSE_PATH;
  return m[1];
}

TEST(ProgramAnswer, VersionNamesTheProgramItsCopyrightAndLicence) {
  const std::string expected_start =
      "Copyright (C) " + licence_year() + " The TARIVON developers\nLicense MIT";
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    test::ScratchDir dir;
    const Outcome version = run(dir, p, "--version", ">out");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.err, "");
    const std::string first_line = p.name + " " TARIVON_VERSION "\n";
    ASSERT_TRUE(version.out.starts_with(first_line)) << version.out;
    EXPECT_TRUE(version.out.substr(first_line.size()).starts_with(expected_start)) << version.out;
    EXPECT_NE(version.out.find("NO WARRANTY"), std::string::npos) << version.out;
  }
}

// A full device and a closed standard output: the program says so and fails, whichever answer.
TEST(ProgramAnswer, AnAnswerThatCannotBeWrittenFailsWithAMessage) {
  struct Sink {
    std::string redirect;
    std::string reason;
  };
  const Sink sinks[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const Program& p : programs) {
    for (const std::string args : {"--help", "--version"}) {
      for (const Sink& sink : sinks) {
        SCOPED_TRACE(p.name + " " + args + " " + sink.redirect);
        test::ScratchDir dir;
        const Outcome o = run(dir, p, args, sink.redirect);
        EXPECT_EQ(o.code, p.unwritten);
        EXPECT_EQ(o.err, p.name + ": could not write to standard output: " + sink.reason + "\n");
      }
    }
  }
}

}  // namespace
