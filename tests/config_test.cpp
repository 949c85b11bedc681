// TARIVON.CFG: finding it, the 27 lines of label '=' value, the rate table, and the database check.
#include "tariff/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "common/prefix_db.h"
#include "tests/support/files.h"

namespace {

using tariff::Configuration;
using test::WorkDir;
using test::write_file;

// 27 lines; rate line n carries the value n + 0.5, so every rate shows where it landed.
std::vector<std::string> numbered_lines() {
  std::vector<std::string> lines = {"Area 312 database=DB312", "Area 708 database=DB708",
                                    "Area 815 database=DB815"};
  for (int n = 4; n <= 27; ++n)
    lines.push_back("Rate line " + std::to_string(n) + "=" + std::to_string(n) + ".5");
  return lines;
}

// Ends every line with CR LF, the last one included; a test that needs an unfinished last line has
// to spell out its bytes itself.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The search from the environment's PATH with every other place inside `root`, where nothing is
// unless a test puts it there: a real ~/.config/tarivon or /etc/tarivon cannot take part.
tariff::ConfigSearch isolated_search(const std::filesystem::path& root) {
  // PATH is read at this moment, so a test that sets PATH with setenv must do so before it calls
  // this function.
  tariff::ConfigSearch s = tariff::ConfigSearch::from_environment();
  s.tarivon_cfg.reset();
  // A set, absolute XDG directory hides ~/.config even when it holds nothing. A test of the home
  // place therefore has to reset this field.
  s.xdg_config_home = (root / "xdg").string();
  s.home = (root / "home").string();
  s.system_directory = root / "etc-tarivon";
  s.installed_directory = root / "share-tarivon";
  return s;
}

// Goes through a real file, so line ends, Ctrl-Z and NUL bytes take the same way as in use. The
// name is relative: a test makes its WorkDir first, and a second call in the same test replaces
// the file.
Configuration read_text(const std::string& bytes) {
  write_file("cfg.txt", bytes);
  auto in = common::DosTextIn::open("cfg.txt");
  // Throws because the ASSERT macros of GoogleTest return without a value and so do not compile in
  // a function that returns one.
  if (!in) throw std::runtime_error("cannot reopen the test file");
  return tariff::read_configuration(std::move(*in));
}

TEST(ReadConfiguration, FillsNamesAndRatesInFileOrder) {
  WorkDir dir;
  Configuration c = read_text(join(numbered_lines()));
  EXPECT_EQ(c.database_names, (std::array<std::string, tariff::area_count>{"DB312", "DB708", "DB815"}));
  for (int band = 0; band < 4; ++band)
    for (int period = 0; period < tariff::period_count; ++period) {
      // A band takes six consecutive lines, three first-minute rates and then three additional
      // ones. For band 2 and period 1 this gives 4 + 12 + 1 = 17, so the first minute must be 17.5
      // and the additional minute, three lines on, 20.5. The largest case, band 3 and period 2,
      // gives 24 and 27, the last line of the file.
      int first_line = 4 + band * 6 + period;
      EXPECT_EQ(c.rates.first_minute[period][band], first_line + 0.5f)
          << "band " << band << " period " << period;
      EXPECT_EQ(c.rates.additional_minute[period][band], first_line + 3.5f)
          << "band " << band << " period " << period;
    }
}

TEST(ReadConfiguration, ValueIsTakenFromBehindEachLinesFirstEquals) {
  WorkDir dir;
  std::vector<std::string> lines = numbered_lines();
  lines[0] = "=   AC312.TVF";                                      // no label; blanks before the name go
  lines[1] = "a much longer label of the 708 database = \tB C  ";  // a tab and trailing blanks stay
  lines[2] = "815=x=y";                                            // only the first '=' divides
  lines[3] = "=12.5 cents";                                        // the number, not what follows it
  lines[4] = "no equals sign 99";                                  // no value: the rate stays 0
  Configuration c = read_text(join(lines));
  EXPECT_EQ(c.database_names, (std::array<std::string, tariff::area_count>{"AC312.TVF", "\tB C  ", "x=y"}));
  EXPECT_EQ(c.rates.first_minute[0][0], 12.5f);
  EXPECT_EQ(c.rates.first_minute[1][0], 0.0f);
  EXPECT_EQ(c.rates.first_minute[2][0], 6.5f);
}

// Pins the limit on line length: what exceeds 79 characters is not dropped but becomes a line of
// its own and moves all later lines.
TEST(ReadConfiguration, LongLineSpillsIntoTheNext) {
  WorkDir dir;
  std::vector<std::string> lines = numbered_lines();
  // 79 characters make one line; the rest of this line is read as line 5 ("=42").
  lines[3] = "=1" + std::string(77, ' ') + "=42";
  // The split turns one line into two, so the last one is taken off: 26 written lines are read as
  // 27.
  lines.pop_back();
  Configuration c = read_text(join(lines));
  EXPECT_EQ(c.rates.first_minute[0][0], 1.0f);
  EXPECT_EQ(c.rates.first_minute[1][0], 42.0f);
  EXPECT_EQ(c.rates.first_minute[2][0], 5.5f);  // every later line one place down
}

TEST(ReadConfiguration, ShortFileLeavesMissingLinesEmptyInsteadOfRepeatingTheLast) {
  WorkDir dir;
  std::vector<std::string> lines = numbered_lines();
  lines.resize(5);
  Configuration c = read_text(join(lines) + "\x1a" + join(numbered_lines()));  // nothing behind Ctrl-Z
  EXPECT_EQ(c.rates.first_minute[0][0], 4.5f);
  EXPECT_EQ(c.rates.first_minute[1][0], 5.5f);
  EXPECT_EQ(c.rates.first_minute[2][0], 0.0f);
  EXPECT_EQ(c.rates.additional_minute[2][3], 0.0f);

  // An empty file is no error at this level: the result has three empty names and zero rates.
  Configuration empty = read_text("");
  EXPECT_EQ(empty.database_names, (std::array<std::string, tariff::area_count>{}));
  EXPECT_EQ(empty.rates.first_minute[0][0], 0.0f);

  Configuration two = read_text("=ONE\r\n=TWO");  // last line without its line end
  EXPECT_EQ(two.database_names, (std::array<std::string, tariff::area_count>{"ONE", "TWO", ""}));
}

TEST(ReadConfiguration, HugeFileReadsOnlyItsFirstLines) {
  WorkDir dir;
  // With 79 characters to a line, these 199 split into 79, 79 and 41, so the first written line
  // already supplies the three names.
  std::string line = std::string(199, '=') + "\n";
  std::string bytes;
  for (int i = 0; i < 10000; ++i) bytes += line;
  Configuration c = read_text(bytes);
  // The first of the 79 '=' divides label from value, and the other 78 are the name.
  EXPECT_EQ(c.database_names[0], std::string(78, '='));
  EXPECT_EQ(c.rates.first_minute[0][0], 0.0f);
}

// Keeps "no number" apart from zero. Leading white space, line feed included, is skipped, one sign
// is allowed, and reading stops at the first character that cannot continue the number: "0x10"
// gives 0, and "1e" gives 1 because no digits follow the e. The words nan and inf are refused,
// while a number too large for a float becomes infinity and one too small becomes 0.
TEST(ParseRate, ReadsADecimalNumberOrNothing) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    std::optional<float> rate;
  };
  // The huge exponents do not fit any integer type, so they show that the exponent must not wrap
  // round: the sign of the exponent still decides between infinity and 0. 0.5e39 is 5e38, above
  // the largest float of about 3.4e38, hence infinite.
  const Case cases[] = {
      {"12", 12.0f},
      {"12.5", 12.5f},
      {"  \t7.25\r\n", 7.25f},
      {"+3", 3.0f},
      {"-3", -3.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"1e2", 100.0f},
      {"2E-1x", 0.2f},
      {"0.1", 0.1f},
      {"0x10", 0.0f},
      {"1e", 1.0f},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"1e39", inf},  // rounded as any number: beyond the largest float lies infinity
      {"-1e39", -inf},
      {"1e999", inf},
      {"0.5e39", inf},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-50", 0.0f},
      {"1e99999999999999999999", inf},
      {"0.00001e-99999999999999999999", 0.0f},
      {"+-5", std::nullopt},
      {".", std::nullopt},
      {"- 5", std::nullopt},
      {"\n5", 5.0f},
  };
  // Both sides are optionals, so an empty result differs from a rate of 0; a parser that returned
  // 0 for "abc" would fail here.
  for (const Case& c : cases) EXPECT_EQ(tariff::parse_rate(c.text), c.rate) << '"' << c.text << '"';
}

TEST(ReadConfiguration, RateThatIsNoNumberStaysZeroAndOneTooLargeIsInfinite) {
  WorkDir dir;
  std::vector<std::string> lines = numbered_lines();
  lines[3] = "=nan";
  lines[4] = "=1e999";
  // The length is given because a constructor from a plain C string would stop at the NUL. The
  // literal is in two pieces because "\05" would be read as a single octal escape. If the NUL were
  // skipped instead of ending the line, the rate would be 5.
  lines[5] = std::string(
      "=\0"
      "5",
      3);  // the line ends at its NUL
  lines[26] = "= -1e39";
  Configuration c = read_text(join(lines));
  EXPECT_EQ(c.rates.first_minute[0][0], 0.0f);
  EXPECT_EQ(c.rates.first_minute[1][0], std::numeric_limits<float>::infinity());
  EXPECT_EQ(c.rates.first_minute[2][0], 0.0f);
  EXPECT_EQ(c.rates.additional_minute[0][0], 7.5f);
  EXPECT_EQ(c.rates.additional_minute[2][3], -std::numeric_limits<float>::infinity());
  EXPECT_EQ(c.infinite_rate_lines, (std::vector<int>{5, 27}));
  EXPECT_EQ(read_text(join(numbered_lines())).infinite_rate_lines, std::vector<int>{});
}

TEST(OpenConfiguration, FindsTheFileHereThenInPath) {
  WorkDir dir;
  setenv("PATH", (dir.path() / "etc").c_str(), 1);
  // The working directory is still empty and the PATH directory does not exist yet; neither may be
  // taken for a find.
  EXPECT_FALSE(tariff::open_configuration(isolated_search(dir.path())).file);
  write_file("etc/tarivon.cfg", join(numbered_lines()));
  tariff::ConfigurationLookup in = tariff::open_configuration(isolated_search(dir.path()));
  ASSERT_TRUE(in.file);
  std::string failure;
  // This overload reports trouble through `failure` and an empty optional. The stream is moved out
  // of the lookup, so in.file must not be read again.
  const std::optional<Configuration> c = tariff::read_configuration(std::move(*in.file), failure);
  ASSERT_TRUE(c) << failure;
  EXPECT_EQ(c->database_names[2], "DB815");
  EXPECT_EQ(tariff::config_missing_message, "\nCould not find TARIVON.CFG configuration file!\n");
}

// Place names: env (the file $TARIVON_CFG names), here, path, xdg, home (~/.config/tarivon),
// etc, installed.
struct PlaceCase {
  // Becomes the suffix of the test's name, so it must be unique and consist of letters and digits.
  const char* name;
  std::vector<std::string> holding;  // the places that hold a configuration
  // Runs last, on a search in which every place is already set, to take places away or spoil them.
  // It may be null.
  std::function<void(tariff::ConfigSearch&)> adjust;
  // With `failure` this tells three outcomes apart: a path, a failure, or neither when no place
  // holds the file. A case with a null `found` and a null `failure` expects the last.
  const char* found;              // the place whose file is used; nullptr: none
  const char* failure = nullptr;  // what the failure says, when there is one
};

class LocateConfigurationTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(LocateConfigurationTest, TriesThePlacesInOrder) {
  WorkDir dir;
  const std::filesystem::path root = dir.path() / "root";
  // The keys are the words used in `holding` and `found`; a misspelt one makes at() throw instead
  // of passing unnoticed.
  const std::map<std::string, std::filesystem::path> file = {
      {"here", dir.path() / "TARIVON.CFG"},
      {"path", root / "bin" / "TARIVON.CFG"},
      {"env", root / "elsewhere" / "my.cfg"},
      {"xdg", root / "xdg" / "tarivon" / "TARIVON.CFG"},
      {"home", root / "home" / ".config" / "tarivon" / "TARIVON.CFG"},
      {"etc", root / "etc-tarivon" / "TARIVON.CFG"},
      {"installed", root / "share-tarivon" / "tarivon.cfg"},  // the name in any case
  };
  // The place's own name serves as content: these tests look at where a file is found and never
  // parse it.
  for (const std::string& place : GetParam().holding) write_file(file.at(place), place);
  tariff::ConfigSearch search = isolated_search(root);
  search.path = (root / "bin").string();
  // Set even when the case does not create this file. A case about a later place must reset it,
  // since a named file that is missing is a failure and ends the search.
  search.tarivon_cfg = file.at("env").string();
  if (GetParam().adjust) GetParam().adjust(search);

  const tariff::Located located = tariff::locate_configuration(search);
  EXPECT_EQ(located.warnings, std::vector<std::string>{});
  if (GetParam().failure == nullptr) {
    EXPECT_FALSE(located.failure) << *located.failure;
  } else {
    ASSERT_TRUE(located.failure);
    // Compares a part of the message, because the full one contains the scratch directory's path,
    // which differs from run to run.
    EXPECT_NE(located.failure->find(GetParam().failure), std::string::npos) << *located.failure;
  }
  if (GetParam().found == nullptr) {
    EXPECT_FALSE(located.path) << *located.path;
  } else {
    ASSERT_TRUE(located.path);
    // Asks whether both paths lead to the same file, because a file in the current directory may
    // be reported by a relative name while the table holds absolute ones.
    EXPECT_TRUE(std::filesystem::equivalent(*located.path, file.at(GetParam().found))) << *located.path;
  }
}

const std::vector<std::string> everywhere = {"here", "path", "env", "xdg", "home", "etc", "installed"};

INSTANTIATE_TEST_SUITE_P(
    Places, LocateConfigurationTest,
    ::testing::Values(
        PlaceCase{"TheFileTarivonCfgNamesFirst", everywhere, nullptr, "env"},
        PlaceCase{"ThenTheCurrentDirectory",
                  {"here", "path", "xdg", "etc"},
                  [](auto& s) { s.tarivon_cfg.reset(); },
                  "here"},
        PlaceCase{
            "EmptyTarivonCfgCountsAsUnset", {"here", "path"}, [](auto& s) { s.tarivon_cfg = ""; }, "here"},
        PlaceCase{"ThenPath", {"path", "xdg", "etc"}, [](auto& s) { s.tarivon_cfg.reset(); }, "path"},
        PlaceCase{"ThenXdgConfigHome",
                  {"xdg", "home", "etc", "installed"},
                  [](auto& s) { s.tarivon_cfg.reset(); },
                  "xdg"},
        PlaceCase{"MissingTarivonCfgFileIsAFailureNamingIt",
                  {"here", "xdg", "etc"},
                  [](tariff::ConfigSearch& s) { *s.tarivon_cfg += ".absent"; },
                  nullptr,
                  "TARIVON_CFG=/"},
        PlaceCase{"TarivonCfgNamingADirectoryIsAFailure",
                  {"here", "xdg"},
                  [](tariff::ConfigSearch& s) { s.tarivon_cfg = s.xdg_config_home; },
                  nullptr,
                  "xdg: is a directory"},
        PlaceCase{"XdgSetHidesHomeConfig", {"home", "etc"}, [](auto& s) { s.tarivon_cfg.reset(); }, "etc"},
        PlaceCase{"HomeConfigWithoutXdg",
                  {"home", "etc"},
                  [](tariff::ConfigSearch& s) {
                    // Both go: the variable because its file does not exist here, and the XDG
                    // directory because a set one would hide ~/.config.
                    s.tarivon_cfg.reset();
                    s.xdg_config_home.reset();
                  },
                  "home"},
        PlaceCase{"RelativeXdgCountsAsUnset",
                  {"home"},
                  [](tariff::ConfigSearch& s) {
                    s.tarivon_cfg.reset();
                    // If this were used as it stands, it would hide ~/.config and nothing would be
                    // found; finding "home" proves it was ignored.
                    s.xdg_config_home = "relative/dir";
                  },
                  "home"},
        PlaceCase{"EmptyXdgCountsAsUnset",
                  {"home"},
                  [](tariff::ConfigSearch& s) {
                    s.tarivon_cfg.reset();
                    s.xdg_config_home = "";
                  },
                  "home"},
        PlaceCase{
            "ThenTheSystemDirectory", {"etc", "installed"}, [](auto& s) { s.tarivon_cfg.reset(); }, "etc"},
        PlaceCase{"ThenTheInstalledDataInAnyCase",
                  {"installed"},
                  [](auto& s) { s.tarivon_cfg.reset(); },
                  "installed"},
        PlaceCase{"NoInstalledDirectoryKnown",
                  {"installed"},
                  [](tariff::ConfigSearch& s) {
                    s.tarivon_cfg.reset();
                    // The file exists on disk all the same, so the expected empty result shows
                    // that no built-in guess at the directory is made.
                    s.installed_directory.reset();
                  },
                  nullptr},
        PlaceCase{"NowhereWithoutHome",
                  {"home"},
                  [](tariff::ConfigSearch& s) {
                    // With no XDG directory and no home, the user's own place cannot be formed; it
                    // is left out without a failure or a warning.
                    s.tarivon_cfg.reset();
                    s.xdg_config_home.reset();
                    s.home.reset();
                  },
                  nullptr},
        PlaceCase{"Nowhere", {}, [](auto& s) { s.tarivon_cfg.reset(); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A configuration that is there and cannot be read is said to be so, and the places after it are
// not tried: the user would otherwise get rates they never chose.
TEST(LocateConfiguration, FileFoundThatCannotBeReadIsAFailureNotTheNextPlace) {
  WorkDir dir;
  tariff::ConfigSearch search = isolated_search(dir.path());
  search.path = (dir.path() / "bin").string();
  // A good file in a later place: an implementation that moved on after a failure would return
  // this one.
  write_file("bin/TARIVON.CFG", join(numbered_lines()));
  // The lower-case name matters too, since the search matches names in any case and must report
  // the spelling found on disk.
  std::filesystem::create_directory("tarivon.cfg");
  tariff::Located located = tariff::locate_configuration(search);
  EXPECT_FALSE(located.path);
  ASSERT_TRUE(located.failure);
  EXPECT_EQ(*located.failure, "tarivon.cfg: is a directory");

  // The directory has to go first, or the search could still match it in place of the new file.
  std::filesystem::remove("tarivon.cfg");
  write_file("TARIVON.CFG", join(numbered_lines()));
  chmod("TARIVON.CFG", 0);
  // Stands after the directory case so that root runs at least that part; GTEST_SKIP leaves the
  // test at once.
  if (geteuid() == 0) {  // root reads any file: a file no one may read must be read as another user
    GTEST_SKIP() << "root reads a file of mode 0; the unreadable case runs as an ordinary user";
  }
  located = tariff::locate_configuration(search);
  EXPECT_FALSE(located.path);
  ASSERT_TRUE(located.failure);
  EXPECT_EQ(*located.failure, "TARIVON.CFG: Permission denied");
}

// A file the search comes upon and another user controls is passed over with a warning; the same
// file named by $TARIVON_CFG is used, with the warning.
TEST(LocateConfiguration, PassesOverFilesOfOtherUsersAndUsesOneNamedOutright) {
  namespace fs = std::filesystem;
  WorkDir dir;
  const bool root = geteuid() == 0;  // only root can give a file to another user
  struct Case {
    const char* what;
    // Who may write to the directory matters as well as the file's own mode, because a user who
    // can write there can replace the file.
    fs::perms dir_mode;
    fs::perms file_mode;
    bool other_owner;
    // A part of the expected warning, not all of it: the uid or path around it varies between
    // cases.
    const char* reason;  // nullptr: trusted
  };
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms open_dir = fs::perms::all;
  // The sticky bit makes the difference in the last three cases: in such a directory users cannot
  // rename or delete files of others, so an own file is accepted there although everyone can write
  // to the directory. It does not excuse a file that another user owns.
  for (const Case& c : {
           Case{"owned by another user", fs::perms::owner_all, rw, true,
                "is owned by another user (uid 65534)"},
           Case{"written by every user", fs::perms::owner_all, rw | fs::perms::others_write, false,
                "can be written by every user"},
           Case{"group-writable is fine", fs::perms::owner_all | fs::perms::group_all,
                rw | fs::perms::group_write, false, nullptr},
           Case{"in a directory every user can write to", open_dir, rw, false,
                "which every user can write to"},
           Case{"sticky directory, own file", open_dir | fs::perms::sticky_bit, rw, false, nullptr},
           Case{"sticky directory, another user's file", open_dir | fs::perms::sticky_bit, rw, true,
                "is owned by another user"},
       }) {
    SCOPED_TRACE(c.what);
    // Leaves out just the two cases that need chown; the others also run for an ordinary user.
    if (c.other_owner && !root) continue;
    const fs::path shared = dir.path() / "shared";
    // Starts afresh, because the owner and modes set for the previous case would otherwise carry
    // over.
    fs::remove_all(shared);
    write_file(shared / "TARIVON.CFG", join(numbered_lines()));
    // The place to fall back on: when the shared file is passed over, the search must end here and
    // not come back empty.
    write_file(dir.path() / "etc-tarivon" / "TARIVON.CFG", join(numbered_lines()));
    // The modes are set outright after writing, since the mode of a newly created file depends on
    // the umask of whoever runs the test.
    fs::permissions(shared / "TARIVON.CFG", c.file_mode);
    fs::permissions(shared, c.dir_mode);
    if (c.other_owner) {
      ASSERT_EQ(chown((shared / "TARIVON.CFG").c_str(), 65534, 65534), 0);
    }

    tariff::ConfigSearch search = isolated_search(dir.path());
    search.path = shared.string();
    const tariff::Located found = tariff::locate_configuration(search);
    ASSERT_TRUE(found.path);
    // Same file, same modes, but now named by the variable: the warning stays and the outcome
    // changes from passed over to used.
    search.tarivon_cfg = (shared / "TARIVON.CFG").string();
    const tariff::Located named = tariff::locate_configuration(search);
    ASSERT_TRUE(named.path);
    EXPECT_EQ(*named.path, shared / "TARIVON.CFG");
    // Cases without a reason end here: both ways must yield the shared file without a word of
    // warning.
    if (c.reason == nullptr) {
      EXPECT_EQ(*found.path, shared / "TARIVON.CFG");
      EXPECT_EQ(found.warnings, std::vector<std::string>{});
      EXPECT_EQ(named.warnings, std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(*found.path, dir.path() / "etc-tarivon" / "TARIVON.CFG");  // the next place
    ASSERT_EQ(found.warnings.size(), 1u);
    EXPECT_TRUE(found.warnings[0].starts_with((shared / "TARIVON.CFG").string() + " ")) << found.warnings[0];
    EXPECT_NE(found.warnings[0].find(c.reason), std::string::npos) << found.warnings[0];
    EXPECT_TRUE(found.warnings[0].ends_with(": passed over")) << found.warnings[0];
    ASSERT_EQ(named.warnings.size(), 1u);
    EXPECT_NE(named.warnings[0].find(c.reason), std::string::npos) << named.warnings[0];
    EXPECT_TRUE(named.warnings[0].ends_with(": used, as $TARIVON_CFG names it")) << named.warnings[0];
  }
}

// The rule is about files, whatever their name: PERIODS.CFG is looked for in the same places.
TEST(LocateSettings, AnyFileNameGoesByTheSamePlacesAndVariable) {
  WorkDir dir;
  tariff::ConfigSearch search = isolated_search(dir.path());
  search.path = (dir.path() / "bin").string();
  write_file("bin/periods.cfg", "x");
  write_file("etc-tarivon/PERIODS.CFG", "x");
  // Would come first if the search went by the configuration's name instead of the name it was
  // given.
  write_file("TARIVON.CFG", "x");
  tariff::SettingsFile periods{"PERIODS.CFG", "TARIVON_PERIODS", std::nullopt, std::nullopt};
  tariff::Located located = tariff::locate_settings(search, periods);
  ASSERT_TRUE(located.path);
  // PATH comes before the system directory, and the result carries the lower-case spelling found
  // on disk.
  EXPECT_EQ(*located.path, dir.path() / "bin" / "periods.cfg");
  periods.named = (dir.path() / "etc-tarivon" / "PERIODS.CFG").string();
  located = tariff::locate_settings(search, periods);
  ASSERT_TRUE(located.path);
  EXPECT_EQ(*located.path, dir.path() / "etc-tarivon" / "PERIODS.CFG");
  periods.named = "absent.cfg";
  // Compares an optional with text, so a missing failure fails the test as well.
  EXPECT_EQ(tariff::locate_settings(search, periods).failure,
            "TARIVON_PERIODS=absent.cfg: No such file or directory");
  EXPECT_EQ(tariff::settings_places(search, periods)[0].what, "the file $TARIVON_PERIODS names");
}

TEST(ConfigurationPlaces, ListsThePlacesInTheOrderTried) {
  // Built by default instead of from the environment, so the text is the same on every machine.
  // The paths need not exist: places are described here, not searched.
  tariff::ConfigSearch s;
  s.tarivon_cfg = "/srv/t.cfg";
  s.home = "/home/ann";
  s.installed_directory = "/opt/tv/share/tarivon";
  EXPECT_EQ(tariff::describe_configuration_places(s, "  "),
            "  the file $TARIVON_CFG names: /srv/t.cfg\n"
            "  the current directory\n"
            "  each directory of PATH\n"
            "  $XDG_CONFIG_HOME/tarivon/, else ~/.config/tarivon/: /home/ann/.config/tarivon/\n"
            "  /etc/tarivon/\n"
            "  the installed data directory: /opt/tv/share/tarivon/\n");
  s = tariff::ConfigSearch{};
  const std::vector<tariff::ConfigPlace> places = tariff::configuration_places(s);
  // Six entries and not seven: the XDG directory and ~/.config share entry 3, as one replaces the
  // other.
  ASSERT_EQ(places.size(), 6u);
  EXPECT_EQ(places[0].now, "not set");
  EXPECT_EQ(places[3].now, "not set");
  EXPECT_EQ(places[5].now, "not known");
}

// A database the current directory and PATH do not hold is looked for beside the configuration
// that names it, relative names relative to it; one in the current directory still comes first.
TEST(CheckDatabases, FindsDatabasesBesideTheConfiguration) {
  WorkDir dir;
  // Names a directory that does not exist, so PATH cannot supply a database and hide a failure to
  // look beside the configuration.
  setenv("PATH", (dir.path() / "empty").c_str(), 1);
  write_file("conf/TARIVON.CFG", join(numbered_lines()));
  write_file("conf/Ac312.tvf", "ALPHA                  201B\r\n");
  write_file("conf/sub/b.tvf", "BETA                   202C\r\n");
  // Same prefix as in the file below but another locality, so the record found tells which of the
  // two files was opened.
  write_file("conf/HERE.TVF", "BESIDE                 203D\r\n");
  write_file("HERE.TVF", "CURRENT                203D\r\n");
  tariff::ConfigSearch search = isolated_search(dir.path());
  search.tarivon_cfg = (dir.path() / "conf" / "TARIVON.CFG").string();
  std::filesystem::current_path("conf/sub");  // the search must not depend on where it runs
  std::optional<tariff::ConfigurationFile> file = tariff::open_configuration(search).file;
  // Goes back before the databases are looked up, because HERE.TVF has to be found in this
  // directory ahead of the one in conf.
  std::filesystem::current_path(dir.path());
  ASSERT_TRUE(file);
  std::string failure;
  Configuration c = tariff::read_configuration(std::move(*file), failure).value();
  EXPECT_EQ(c.directory, dir.path() / "conf");

  c.database_names = {"AC312.TVF", "sub/b.tvf", "HERE.TVF"};
  tariff::check_databases(c);
  // The check leaves names as configured and does not put the path it found in their place. Later
  // lookups therefore need c.directory again.
  EXPECT_EQ(c.database_names,
            (std::array<std::string, tariff::area_count>{"AC312.TVF", "sub/b.tvf", "HERE.TVF"}));
  common::PrefixRecord r;
  ASSERT_TRUE(common::find_prefix("201", c.database_names[0], r, c.directory));
  ASSERT_TRUE(common::find_prefix("202", c.database_names[1], r, c.directory));
  ASSERT_TRUE(common::find_prefix("203", c.database_names[2], r, c.directory));
  // `r` now holds the record of the last call, for 203; "BESIDE " here would mean that the
  // configuration's directory had come before the current one.
  EXPECT_EQ(std::string(r.locale.data()).substr(0, 7), "CURRENT");
  // Without the directory argument the same name is not found, so the calls above did succeed
  // through c.directory.
  EXPECT_FALSE(common::find_prefix("201", c.database_names[0], r));  // not beside anything

  // Three ways to fail: a name that is nowhere, an absolute path that does not exist, and a bare
  // name whose file lies in conf/sub. The last shows that subdirectories are not searched.
  c.database_names = {"absent.tvf", (dir.path() / "nowhere" / "b.tvf").string(), "b.tvf"};
  tariff::check_databases(c);
  EXPECT_EQ(c.database_names, (std::array<std::string, tariff::area_count>{"", "", ""}));
}

TEST(CheckDatabases, EmptiesEachNameThatCannotBeOpened) {
  WorkDir dir;
  setenv("PATH", (dir.path() / "lib").c_str(), 1);
  // Empty files are enough, as the check asks whether a database can be opened and not whether it
  // holds records.
  write_file("here.tvf", "");
  write_file("lib/there.tvf", "");
  std::filesystem::create_directory("dir.tvf");
  Configuration c;
  c.database_names = {"here.tvf", "absent.tvf", "there.tvf"};
  tariff::check_databases(c);
  EXPECT_EQ(c.database_names,
            (std::array<std::string, tariff::area_count>{"here.tvf", "", "there.tvf"}));  // as configured

  // A directory does not count as a database although its name matches, an empty name stays empty,
  // and HERE.TVF matches here.tvf yet keeps its configured spelling.
  c.database_names = {"dir.tvf", "", "HERE.TVF"};
  tariff::check_databases(c);
  EXPECT_EQ(c.database_names, (std::array<std::string, tariff::area_count>{"", "", "HERE.TVF"}));

  if (geteuid() != 0) {  // root opens any file
    write_file("locked.tvf", "");
    chmod("locked.tvf", 0);
    // The locked name is put first to show that one failure empties its own entry and leaves the
    // two after it alone.
    c.database_names = {"locked.tvf", "here.tvf", "here.tvf"};
    tariff::check_databases(c);
    EXPECT_EQ(c.database_names, (std::array<std::string, tariff::area_count>{"", "here.tvf", "here.tvf"}));
  }
}

}  // namespace
