// tarivon itself in a pseudo-terminal: lookups with one and three windows, the notice, the Compute
// line and the exit, read back from a terminal emulator with their colours.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/vterm_screen.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

const milliseconds patience = 5000ms;  // generous for loaded machines; a pass never waits for it

const Colour grey{Colour::indexed, 7};
const Colour blue{Colour::indexed, 4};  // PC blue is ANSI 4
const Colour red{Colour::indexed, 1};   // PC red is ANSI 1
const Colour cyan{Colour::indexed, 6};

std::string record(std::string locale, const std::string& prefix, char band) {
  locale.resize(23, ' ');
  return locale + prefix + band + "\r\n";
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarivon-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A small configuration: every band at 25/10, 20/8, 15/5 cents except B at 30/12, 24/10, 18/6.
void write_fixture(const TempDir& dir) {
  std::string cfg = "312=AC312.TVF\r\n708=AC708.TVF\r\n815=AC815.TVF\r\n";
  const char* rates[4][6] = {{"25", "20", "15", "10", "8", "5"},
                             {"30", "24", "18", "12", "10", "6"},
                             {"25", "20", "15", "10", "8", "5"},
                             {"25", "20", "15", "10", "8", "5"}};
  for (auto& band : rates)
    for (const char* r : band) cfg += std::string("rate=") + r + "\r\n";
  dir.write("TARIVON.CFG", cfg);
  dir.write("AC312.TVF", record("KESTREL PARK", "344", 'B') + record("HALDEN CROSS", "566", 'B'));
  dir.write("AC708.TVF", record("ORVELLE", "566", 'C'));
  dir.write("AC815.TVF", record("LOW TARRING", "566", '*'));
}

struct TarivonRun {
  VtermScreen vt{25, 80};
  std::unique_ptr<PtySession> pty;

  explicit TarivonRun(const std::filesystem::path& dir) {
    PtyOptions o;
    o.argv = {TARIVON_PATH};
    o.env = {"TERM=xterm-256color", "PATH=/nonexistent", "LINES", "COLUMNS", "LANG", "LC_ALL", "LC_CTYPE",
             "TARIVON_CFG", "XDG_CONFIG_HOME=/nonexistent"};  // no configuration of the user's
    o.cwd = dir.string();
    pty = std::make_unique<PtySession>(o);
    pty->on_output = [this](std::string_view bytes) { vt.feed(bytes); };
  }
  bool row_has(int row, std::string_view text) {
    return pty->wait_until([&] { return vt.row_text(row).find(text) != std::string::npos; }, patience);
  }
  bool row_lacks(int row, std::string_view text) {
    return pty->wait_until([&] { return vt.row_text(row).find(text) == std::string::npos; }, patience);
  }
  // Past the splash and the database window, at the prefix prompt.
  void to_prompt() {
    ASSERT_TRUE(row_has(18, "Veltrania")) << vt.text();
    pty->send(" ");
    ASSERT_TRUE(row_has(2, "Current Databases")) << vt.text();
    pty->send(" ");
    ASSERT_TRUE(row_lacks(2, "Current Databases")) << vt.text();
    ASSERT_TRUE(row_has(3, "Enter Prefix:")) << vt.text();
  }
};

TEST(TarivonE2E, LookupsNoticeComputeLineAndExit) {
  TempDir dir;
  write_fixture(dir);
  TarivonRun r(dir.path());
  r.to_prompt();
  EXPECT_TRUE(r.vt.alt_screen());
  EXPECT_EQ(r.vt.cell(0, 1).bg, cyan);

  // One window, at the centre, in grey on blue.
  r.pty->send("344\r");
  ASSERT_TRUE(r.row_has(7, "┤ A.C. 312 ├")) << r.vt.text();
  ASSERT_TRUE(r.row_has(18, "60: $7.38   $6.14   $3.72")) << r.vt.text();
  EXPECT_TRUE(r.vt.row_text(11).find("City: KESTREL PARK") != std::string::npos);
  EXPECT_EQ(r.vt.cell(9, 40).fg, grey);
  EXPECT_EQ(r.vt.cell(9, 40).bg, blue);

  // Three windows: 708 left, 312 right, 815 centre on top.
  r.pty->send("566\r");
  ASSERT_TRUE(r.row_has(7, "┤ A.C. 815 ├")) << r.vt.text();
  ASSERT_TRUE(r.row_has(18, "$6.15")) << r.vt.text();
  const std::string top = r.vt.row_text(7);
  EXPECT_LT(top.find("A.C. 708"), top.find("A.C. 815"));
  EXPECT_LT(top.find("A.C. 815"), top.find("A.C. 312"));

  // The notice in grey on red, gone after a key.
  r.pty->send("677\r");
  ASSERT_TRUE(r.row_has(3, "Prefix not found!")) << r.vt.text();
  EXPECT_EQ(r.vt.cell(3, 60).bg, red);
  r.pty->send(" ");
  ASSERT_TRUE(r.row_lacks(3, "Prefix not found!")) << r.vt.text();

  // F2, a lookup, 1 hour and 5 minutes: the Compute line under the cost table.
  r.pty->send("\x1bOQ");
  ASSERT_TRUE(r.row_has(2, "┤ Compute ├")) << r.vt.text();
  r.pty->send("344\r");
  ASSERT_TRUE(r.row_has(3, "Hours:")) << r.vt.text();
  r.pty->send("1\r5\r");
  ASSERT_TRUE(r.row_has(19, "$7.98   $6.64   $4.02")) << r.vt.text();

  // Esc leaves the form, Esc at the prompt ends the program and gives the terminal back.
  r.pty->send("\x1b");
  r.pty->drain_for(100ms);
  r.pty->send("\x1b");
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status) << r.vt.text();
  EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
  EXPECT_FALSE(r.vt.alt_screen());
}

TEST(TarivonE2E, MissingConfigurationSaysSoAndExits1) {
  TempDir dir;
  TarivonRun r(dir.path());
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (ExitStatus{true, 1, 0}));
  EXPECT_NE(r.pty->output().find("Could not find TARIVON.CFG configuration file!"), std::string::npos);
}

// The sample data that `make run` starts on.
TEST(TarivonE2E, StartsOnTheSampleData) {
  if (!std::filesystem::exists(std::filesystem::path(TARIVON_DATA_DIR) / "TARIVON.CFG"))
    GTEST_SKIP() << "no sample data";
  TarivonRun r(TARIVON_DATA_DIR);
  r.to_prompt();
  r.pty->send("214\r");  // held by all three
  ASSERT_TRUE(r.row_has(11, "SOUTH BRANTHOLM")) << r.vt.text();
  const std::string top = r.vt.row_text(7);
  EXPECT_LT(top.find("A.C. 708"), top.find("A.C. 815"));
  EXPECT_LT(top.find("A.C. 815"), top.find("A.C. 312"));
  r.pty->send("\x1b");
  const std::optional<ExitStatus> status = r.pty->wait_exit(patience);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (ExitStatus{true, 0, 0}));
}

}  // namespace
}  // namespace e2e
