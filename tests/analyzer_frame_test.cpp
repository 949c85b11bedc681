// The frame: command-line switches, the prefix prompt and its check, the fatal ends of a run.
#include "analyzer/frame.h"
#include "tests/analyzer_fixture.h"

namespace test {
namespace {

using kit::keys::enter;
using kit::keys::esc;

struct SwitchCase {
  std::vector<std::string_view> args;
  bool mono;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, SetsMonochromeMappingOnlyFromLeadingSwitches) {
  Platform p;
  kit::Kit kit(p);
  kit::init_screen(kit);
  std::vector<std::string_view> args = {"tarivon"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  analyzer::parse_switches(kit, args);
  EXPECT_EQ(kit.mono, GetParam().mono);
  EXPECT_FALSE(kit.cga_snow);  // no display here is a CGA
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{{}, false}, SwitchCase{{"-c"}, false}, SwitchCase{{"/M"}, true},
                      SwitchCase{{"-B"}, true}, SwitchCase{{"-cm"}, true}, SwitchCase{{"-c", "-b"}, true},
                      SwitchCase{{"x", "-m"}, false},   // a first argument that is no switch
                      SwitchCase{{"-qm"}, false},       // an unknown letter stops at once
                      SwitchCase{{"-mq", "-c"}, true},  // what was set before it stays
                      SwitchCase{{"-", "-m"}, true}, SwitchCase{{"", "-m"}, false}));

// What the prompt does with a few keys: the bells written, and where the cursor then stands.
struct PromptCase {
  const char* name;
  std::vector<kit::Key> keys;
  std::string bells;
  int cursor_col;  // screen column; the field is 46 to 48
};

class PromptTest : public TarivonTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PromptTest, ChecksTheFieldAsTyped) {
  p.skip_start();
  for (kit::Key k : GetParam().keys) p.key(k);
  p.key(marker);
  run();
  EXPECT_EQ(p.output, GetParam().bells);
  const kit::Screen& s = p.at_marker();
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_col, GetParam().cursor_col);
  EXPECT_TRUE(s.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Prompt, PromptTest,
                         ::testing::Values(PromptCase{"Typed199", {'1', '9', '9'}, "\a", 46},
                                           PromptCase{
                                               "Typed199ThenEnter", {'1', '9', '9', enter}, "\a\a", 46},
                                           PromptCase{"Typed200", {'2', '0', '0'}, "", 46},
                                           PromptCase{"EnterOnEmptyField", {enter}, "\a", 46},
                                           PromptCase{"BlankAmongDigits", {'1', '2', ' ', enter}, "", 48},
                                           PromptCase{"LettersIgnored", {'a', '2', 'x'}, "", 47},
                                           PromptCase{"F2KeepsTheField", {'4', '5', kit::keys::f2}, "", 48}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TarivonTest, AcceptsEveryPrefixFrom200To999) {
  p.skip_start().enter_prefix("200").in_wait(' ').enter_prefix("999").in_wait(' ').key(marker);
  run();
  EXPECT_EQ(p.output, "");
  EXPECT_EQ(p.tone_divisors().size(), 4u + 2u + 2u);  // two notices
}

TEST_F(TarivonTest, EscAtFirstPromptEndsAtOnce) {
  p.skip_start().key(esc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(p.keys_left(), 0u);
  EXPECT_FALSE(p.script_exhausted);
  EXPECT_EQ(p.numlock, (std::vector<bool>{true, false}));
}

TEST_F(TarivonTest, MissingConfigurationEndsWithMessageAndCode1) {
  std::remove("TARIVON.CFG");
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(p.output, "\nCould not find TARIVON.CFG configuration file!\n");
  EXPECT_EQ(p.numlock, (std::vector<bool>{true}));  // left on
  EXPECT_TRUE(p.tones.empty());
  EXPECT_EQ(p.seen.size(), 0u);  // no splash, no wait
  // Where it looked, on standard error after the message.
  EXPECT_TRUE(
      p.errors.starts_with("Looked in:\n  the file $TARIVON_CFG names: not set\n  the current directory\n"))
      << p.errors;
}

// TARIVON_CFG naming a file that is not there is the user's word gone wrong: said, with the name
// and the reason, and no other configuration used in its stead.
TEST_F(TarivonTest, TarivonCfgNamingNoFileEndsWithTheMessageNameAndReason) {
  setenv("TARIVON_CFG", (dir_ / "absent.cfg").c_str(), 1);
  const int code = run();
  unsetenv("TARIVON_CFG");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(p.output, "\nCould not find TARIVON.CFG configuration file!\n");
  EXPECT_EQ(p.errors, "tarivon: cannot read TARIVON_CFG=" + (dir_ / "absent.cfg").string() +
                          ": No such file or directory\n");
}

// A configuration found whose read fails is no short file with rates of 0: the message, then its
// name and the reason.
TEST_F(TarivonTest, ConfigurationWhoseReadFailsEndsWithTheMessageNameAndReason) {
  std::filesystem::remove("TARIVON.CFG");
  std::filesystem::create_symlink("/proc/self/mem", "TARIVON.CFG");  // its first read fails
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(p.output, "\nCould not find TARIVON.CFG configuration file!\n");
  EXPECT_EQ(p.errors, "tarivon: cannot read TARIVON.CFG: Input/output error\n");
  EXPECT_EQ(p.seen.size(), 0u);  // no splash
}

TEST_F(TarivonTest, ConfigurationInAPathDirectoryIsUsed) {
  std::filesystem::create_directory("etc");
  std::filesystem::rename("TARIVON.CFG", "etc/TARIVON.CFG");
  setenv("PATH", (dir_ / "empty").string().append(":").append((dir_ / "etc").string()).c_str(), 1);
  p.skip_start().enter_prefix("344").key(marker);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(test::row_text(p.at_marker(), 7, 35, 12), "┤ A.C. 312 ├");
}

// Started elsewhere, tarivon takes the configuration $TARIVON_CFG names and finds the databases
// beside it, in the search of every prefix as at start-up.
TEST_F(TarivonTest, ConfigurationNamedByTarivonCfgWithItsDatabasesBesideIt) {
  std::filesystem::create_directory("conf");
  for (const char* f : {"TARIVON.CFG", "AC312.TVF", "AC708.TVF", "AC815.TVF"})
    std::filesystem::rename(f, std::filesystem::path("conf") / f);
  std::filesystem::current_path("empty");
  setenv("TARIVON_CFG", (dir_ / "conf" / "TARIVON.CFG").c_str(), 1);
  p.skip_start().enter_prefix("344").key(marker);
  const int code = run();
  unsetenv("TARIVON_CFG");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(test::row_text(p.at_marker(), 7, 35, 12), "┤ A.C. 312 ├");
}

TEST_F(TarivonTest, ResultWindowWithoutMemoryEndsTheRunWhereItStands) {
  // At the prompt the kit holds the screen copy, the hot key and the prefix window; the result
  // window's record and frames still fit, the window itself not.
  const std::size_t at_prompt = kit::saved_screen_bytes + kit::hot_key_bytes + kit::window_bytes(3, 23);
  p.skip_start().enter_prefix("344").key(esc);
  const int code = run({"tarivon"}, [&](analyzer::Tarivon& t) {
    t.kit.memory_limit = at_prompt + analyzer::explode_record_bytes + kit::window_bytes(14, 28) - 1;
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(p.output, "\nMemory allocation error\n");
  // Nothing cleaned up: the prefix window stays, NumLock stays on, the Esc was never read.
  EXPECT_EQ(test::row_text(screen(), 2, 32, 16), "┤ PREFIX ENTRY ├");
  EXPECT_EQ(p.numlock, (std::vector<bool>{true}));
  EXPECT_EQ(p.keys_left(), 1u);
}

TEST_F(TarivonTest, MonochromeSwitchMapsEveryColour) {
  p.skip_start().enter_prefix("677").in_wait(marker);
  run({"tarivon", "/m"});
  const kit::Screen& s = p.at_marker();
  EXPECT_EQ(s.at(0, 1).attr, 0x70);    // title bar 0x30
  EXPECT_EQ(s.at(1, 0).attr, 0x0F);    // background 0x0F
  EXPECT_EQ(s.at(3, 30).attr, 0x07);   // window 0x17
  EXPECT_EQ(s.at(3, 60).attr, 0x07);   // notice 0x47
  EXPECT_EQ(s.at(24, 56).attr, 0x0F);  // key name 0x4F
}

}  // namespace
}  // namespace test
