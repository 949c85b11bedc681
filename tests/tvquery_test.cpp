// tvquery in-process and as a program: lookup order, tables and JSON, amounts, exit codes.
#include "query/tvquery.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/csv.h"
#include "common/prefix_db.h"
#include "query/phone_number.h"
#include "query/prefix_table.h"
#include "query/rate_filter.h"
#include "tariff/config.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"
#include "tests/support/tvquery_run.h"

namespace {

namespace fs = std::filesystem;
using test::disk_record;
using test::read_file;
using test::write_file;

using test::Outcome;
using test::tvquery;

// The rates of each band in cents: the first minute, then each further one, at $$$, $$ and $.
const test::Rates rates = {{
    {{"12", "9", "6"}, {"8", "6", "4"}},        // '*'
    {{"25", "13", "9"}, {"10", "7", "5"}},      // 'B'
    {{"12.5", "17", "12"}, {"7.5", "9", "6"}},  // 'C': 15 minutes at $$$ are 117.5 cents
    {{"30", "21", "15"}, {"15", "10.5", "7.5"}},
}};

class Tvquery : public ::testing::Test {
 protected:
  Tvquery() {
    write_file("TARIVON.CFG", test::config_text({"A312.TVF", "A708.TVF", "A815.TVF"}, rates));
    write_file("A312.TVF", disk_record("BRACKENFORD", "344", 'B') + disk_record("ALL THREE", "500", 'D') +
                               disk_record("A\\B TOWN", "603", 'B'));
    write_file("A708.TVF", disk_record("ALL THREE 708", "500", 'C') + disk_record("LOWER BAND", "601", 'b') +
                               disk_record("\"QUOTED\" M\x82LAN   ", "602", '*'));
    write_file("A815.TVF", disk_record("ALL THREE 815", "500", '*') + disk_record("NO BAND", "777", '\0'));
  }
  test::WorkDir dir;
};

TEST_F(Tvquery, PrintsOneTableOfCostsPerAreaCodeHoldingThePrefix) {
  const Outcome r = tvquery({"344"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "A.C. 312   Prefix: 344   Band: B   City: BRACKENFORD\n"
            " MIN.       $$$        $$         $\n"
            "    1     $0.25     $0.13     $0.09\n"
            "   15     $1.65     $1.11     $0.79\n"
            "   30     $3.15     $2.16     $1.54\n"
            "   45     $4.65     $3.21     $2.29\n"
            "   60     $6.15     $4.26     $3.04\n");
}

TEST_F(Tvquery, SearchesInTheOrder708_312_815AndAddsTheCallAskedFor) {
  const Outcome r = tvquery({"500", "90"});
  EXPECT_EQ(r.code, query::exit_found);
  const std::size_t a708 = r.out.find("A.C. 708");
  const std::size_t a312 = r.out.find("\n\nA.C. 312");
  const std::size_t a815 = r.out.find("\n\nA.C. 815");
  ASSERT_NE(a708, std::string::npos);
  EXPECT_LT(a708, a312);
  EXPECT_LT(a312, a815);
  EXPECT_NE(r.out.find("Band: D   City: ALL THREE\n"), std::string::npos);
  // 90 minutes of band D: 1365 cents at $$$; 955.5 at $$ is the float just above 9.555, so $9.56.
  EXPECT_NE(r.out.find("   90    $13.65     $9.56     $6.82\n"), std::string::npos);
}

TEST_F(Tvquery, JsonCarriesAmountsAsTarivonShowsThemAndNullWithoutRates) {
  Outcome r = tvquery({"--json", "500", "15"});
  EXPECT_EQ(r.code, query::exit_found);
  // 117.5 cents is the float just below 1.175: 1.17, as on tarivon's screen.
  EXPECT_NE(
      r.out.find("\"area_code\": \"708\",\n      \"band\": \"C\",\n      \"locality\": \"ALL THREE 708\",\n"
                 "      \"costs\": [\n"
                 "        {\"minutes\": 1, \"$$$\": 0.12, \"$$\": 0.17, \"$\": 0.12},\n"
                 "        {\"minutes\": 15, \"$$$\": 1.17, \"$$\": 1.43, \"$\": 0.96},\n"),
      std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with(
      "        {\"minutes\": 15, \"$$$\": 1.24, \"$$\": 0.93, \"$\": 0.62}\n      ]\n    }\n  ]\n}\n"));

  r = tvquery({"601", "--json"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_NE(r.out.find("\"band\": \"b\""), std::string::npos);
  EXPECT_NE(r.out.find("{\"minutes\": 60, \"$$$\": null, \"$$\": null, \"$\": null}"), std::string::npos);
  EXPECT_EQ(tvquery({"601"}).out, "A.C. 708   Prefix: 601   Band: b   City: LOWER BAND\n  no rates\n");
}

TEST_F(Tvquery, RateBeyondAFloatShowsAsNoNumberAndIsNamed) {
  test::Rates absurd = rates;
  absurd[1].additional[0] = "1e39";  // band B, each additional minute at $$$: line 13
  absurd[1].first[2] = "-1e39";      // band B, first minute at $: line 12
  write_file("TARIVON.CFG", test::config_text({"A312.TVF", "A708.TVF", "A815.TVF"}, absurd));
  const std::string named =
      "tvquery: TARIVON.CFG:12: the rate is beyond the range of a float; "
      "the amounts that use it are no numbers\n"
      "tvquery: TARIVON.CFG:13: the rate is beyond the range of a float; "
      "the amounts that use it are no numbers\n";

  Outcome r = tvquery({"344"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_EQ(r.err, named);
  // The first minute takes no additional rate, so only $ is wrong there.
  EXPECT_NE(r.out.find("    1     $0.25     $0.13     $-inf\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   15      $inf     $1.11     $-inf\n"), std::string::npos) << r.out;

  r = tvquery({"--json", "344"});
  EXPECT_EQ(r.err, named);
  EXPECT_NE(r.out.find("{\"minutes\": 1, \"$$$\": 0.25, \"$$\": 0.13, \"$\": null}"), std::string::npos);
  EXPECT_NE(r.out.find("{\"minutes\": 15, \"$$$\": null, \"$$\": 1.11, \"$\": null}"), std::string::npos);
  EXPECT_EQ(tvquery({"500"}).err, named);  // said on every run, whichever band is found
}

TEST_F(Tvquery, LocalityComesTrimmedInUtf8AndEscapedInJson) {
  EXPECT_NE(tvquery({"602"}).out.find("City: \"QUOTED\" M\xC3\xA9LAN\n"), std::string::npos);
  EXPECT_NE(tvquery({"--json", "602"}).out.find("\"locality\": \"\\\"QUOTED\\\" M\xC3\xA9LAN\","),
            std::string::npos);
  EXPECT_NE(tvquery({"--json", "603"}).out.find("\"locality\": \"A\\\\B TOWN\","), std::string::npos);
}

TEST_F(Tvquery, NotFoundGivesCode1) {
  Outcome r = tvquery({"999"});
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Prefix not found!\n");
  r = tvquery({"--json", "999"});
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.out, "{\n  \"prefix\": \"999\",\n  \"results\": []\n}\n");
}

TEST_F(Tvquery, RefusesBadArgumentsWithCode2) {
  const std::vector<std::vector<std::string_view>> cases = {
      {},
      {"34"},
      {"3444"},
      {"3a4"},
      {"199"},
      {"000"},
      {"344", "0"},
      {"344", "6040"},
      {"344", "-5"},
      {"344", "1.5"},
      {"344", "99999999999"},
      {"--bogus"},
      {"344", "1", "2"},
      {"--json"},
  };
  for (const auto& args : cases) {
    const Outcome r = tvquery(args);
    EXPECT_EQ(r.code, query::exit_usage) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: tvquery"), std::string::npos);
  }
  EXPECT_EQ(tvquery({"200"}).code, query::exit_not_found);  // the lowest prefix is a prefix
  EXPECT_EQ(tvquery({"344", "6039"}).code, query::exit_found);
  EXPECT_NE(tvquery({"344", "6039"}).out.find(" 6039   $604.05"), std::string::npos);
  EXPECT_EQ(tvquery({"--", "344", "1"}).code, query::exit_found);
  // An argument is echoed with its control bytes escaped, never as a terminal command.
  EXPECT_TRUE(
      tvquery({"\x1b]0;x\x07"}).err.starts_with("tvquery: NUMBER '\\x1B]0;x\\x07': expected a prefix"));
  EXPECT_TRUE(tvquery({"344", "1\x9b"})
                  .err.starts_with("tvquery: MINUTES must be a whole number from 1 to 6039, not '1\\x9B'"));
  EXPECT_TRUE(tvquery({"--\x1b"}).err.starts_with("tvquery: unknown option '--\\x1B'"));
}

// An option with a value takes it joined by '=' or as the next argument, once.
TEST_F(Tvquery, OptionsWithAValueTakeItOnceEitherWay) {
  struct Case {
    std::vector<std::string_view> args;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {{"--find", "--find"}, ""},  // the value may look like an option
      {{"--find="}, ""},           // an empty text is a text
      {{"--find"}, "--find needs a TEXT"},
      {{"--find=x", "--find", "y"}, "--find is given twice"},
      {{"--rate", "--by", "band", "--by=date"}, "--by is given twice"},
      {{"--rate", "--columns"}, "--columns needs a value"},
      {{"--rate", "--cdr=asterisk", "--cdr", "asterisk"}, "--cdr is given twice"},
      {{"--rate", "--columns=number=1,minutes=2,period=3", "--by", "band", "--cdr", "asterisk", "x.csv"}, ""},
      {{"--cdr", "asterisk", "344"}, "--cdr goes only with --rate"},
      {{"--by=band", "--split", "344"}, "--by goes only with --rate"},
      {{"--split", "--total", "344"}, "--total goes only with --rate"},
      {{"--findx"}, "unknown option '--findx'"},
      {{"--by"}, "--by needs a value"},
  };
  for (const Case& c : cases) {
    const std::optional<query::QueryArgs> q = [&] {
      std::string error;
      std::optional<query::QueryArgs> read = query::parse_query_args(c.args, error);
      EXPECT_EQ(error, c.message) << c.args[0];
      return read;
    }();
    EXPECT_EQ(q.has_value(), c.message.empty()) << c.args[0];
  }
}

TEST(PhoneNumber, ReadsEveryWrittenFormAndRefusesTheRest) {
  struct Case {
    const char* text;
    int area_code;  // 0: none, a bare prefix
    const char* prefix;
  };
  const Case good[] = {
      {"344", 0, "344"},
      {" 344\t", 0, "344"},
      {"312-344-1234", 312, "344"},
      {"(312) 344-1234", 312, "344"},
      {"(312)344-1234", 312, "344"},
      {"312.344.1234", 312, "344"},
      {"3123441234", 312, "344"},
      {"13123441234", 312, "344"},
      {"1-312-344-1234", 312, "344"},
      {"+1 312 344 1234", 312, "344"},
      {"+1 (815) 344-1234", 815, "344"},
      {"+13123441234", 312, "344"},
      {"312 - 344 - 1234", 312, "344"},
      {"312 3441234", 312, "344"},
      {"312-344", 312, "344"},
      {"312344", 312, "344"},
      {"1 708 200", 708, "200"},
      {"212-555-0100", 212, "555"},  // read; the caller refuses the area code
  };
  for (const Case& c : good) {
    std::string error;
    const std::optional<query::PhoneNumber> n = query::parse_phone_number(c.text, error);
    ASSERT_TRUE(n) << c.text << ": " << error;
    EXPECT_EQ(n->area_code.value_or(0), c.area_code) << c.text;
    EXPECT_EQ(n->prefix, c.prefix) << c.text;
  }
  const char* bad[] = {"",
                       "34",
                       "3444",
                       "3a4",
                       "(344)",
                       "1-344",
                       "+344",
                       "+1",
                       "+2 312 344 1234",
                       "312-34-41234",
                       "3123-44-1234",
                       "312--344",
                       "312-344-",
                       "-312-344",
                       "(312 344",
                       "312) 344",
                       "312-(344)",
                       "1312344",
                       "312-344-12345",
                       "312-344-1234-5",
                       "312/344",
                       "3441234",
                       "344-1234",
                       "312,344",
                       "23126841234"};  // 11 digits are a whole number only behind the country code 1
  for (const char* text : bad) {
    std::string error;
    EXPECT_FALSE(query::parse_phone_number(text, error)) << text;
    EXPECT_EQ(error, "expected " + std::string(query::number_forms)) << text;
  }
  std::string error;
  EXPECT_FALSE(query::parse_phone_number("312-199-1234", error));
  EXPECT_EQ(error, "the prefix 199 is below 200");
}

TEST_F(Tvquery, ANumberSearchesTheDatabaseOfItsAreaCodeAlone) {
  Outcome r = tvquery({"(815) 500-1234", "90"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_TRUE(r.out.starts_with("A.C. 815   Prefix: 500   Band: *   City: ALL THREE 815\n")) << r.out;
  EXPECT_EQ(r.out.find("A.C. 708"), std::string::npos);
  EXPECT_EQ(r.out.find("A.C. 312"), std::string::npos);

  r = tvquery({"--json", "+1 708 500 0000"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_TRUE(
      r.out.starts_with("{\n  \"prefix\": \"500\",\n  \"results\": [\n    {\n      \"area_code\": \"708\","));
  EXPECT_EQ(r.out.find("\"312\""), std::string::npos);

  // 344 is in the 312 database only.
  r = tvquery({"708-344"});
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.err, "Prefix not found!\n");

  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"212-344-1234"}, {"--json", "2123441234"}}) {
    r = tvquery(args);
    EXPECT_EQ(r.code, query::exit_not_found);
    EXPECT_EQ(r.err, "tvquery: area code 212 is not one of 708, 312 and 815\n");
  }
  EXPECT_EQ(r.out, "{\n  \"prefix\": \"344\",\n  \"results\": []\n}\n");
  // The area code as typed, its leading zeros kept.
  for (const auto& [number, shown] : {std::pair{"000-214", "000"}, std::pair{"012-344-1234", "012"}})
    EXPECT_EQ(tvquery({number}).err,
              "tvquery: area code " + std::string(shown) + " is not one of 708, 312 and 815\n");

  r = tvquery({"312-34-1234"});
  EXPECT_EQ(r.code, query::exit_usage);
  EXPECT_TRUE(
      r.err.starts_with("tvquery: NUMBER '312-34-1234': expected a prefix (344), an area code and "
                        "prefix (312-344) or a telephone number (312-344-1234, (312) 344-1234,"))
      << r.err;
  r = tvquery({"312-199-1234"});
  EXPECT_EQ(r.code, query::exit_usage);
  EXPECT_TRUE(r.err.starts_with("tvquery: NUMBER '312-199-1234': the prefix 199 is below 200\n")) << r.err;
}

TEST_F(Tvquery, HelpAndVersionGoToStandardOutput) {
  for (const std::string_view opt : {"--help", "--version"}) {
    const Outcome r = tvquery({opt});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

// Sets environment variables for one scope (nullptr unsets one) and puts them back after it.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(Tvquery, FindsTheConfigurationAlongPathAndSkipsMissingDatabases) {
  fs::create_directory("etc");
  fs::rename("TARIVON.CFG", "etc/TARIVON.CFG");
  fs::remove("A708.TVF");
  const std::string xdg = (dir.path() / "xdg").string();  // no real ~/.config/tarivon may answer
  const std::string system = (dir.path() / "system").string();
  Outcome missing, r;
  {
    ScopedEnv env({{"PATH", (dir.path() / "nothing").c_str()},
                   {"TARIVON_CFG", nullptr},
                   {"XDG_CONFIG_HOME", xdg.c_str()},
                   {"TARIVON_SYSTEM_DIR", system.c_str()}});
    missing = tvquery({"344"});
  }
  {
    ScopedEnv env({{"PATH", ("/nonexistent:" + (dir.path() / "etc").string()).c_str()}});
    r = tvquery({"500"});
  }

  EXPECT_EQ(missing.code, query::exit_no_configuration);
  EXPECT_EQ(missing.out, "");
  // The message names the places looked in.
  EXPECT_TRUE(missing.err.starts_with("Could not find TARIVON.CFG configuration file!\nLooked in:\n"))
      << missing.err;
  for (const std::string& place :
       std::vector<std::string>{"current directory", "PATH", "$TARIVON_CFG", xdg + "/tarivon/", system + "/",
                                "installed data directory"})
    EXPECT_NE(missing.err.find(place), std::string::npos) << place;
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_EQ(r.out.find("A.C. 708"), std::string::npos);
  EXPECT_TRUE(r.out.starts_with("A.C. 312"));
}

// From any directory: the configuration $TARIVON_CFG names, its databases beside it.
TEST_F(Tvquery, FindsTheFileTarivonCfgNamesAndTheDatabasesBesideIt) {
  fs::create_directories("conf/away");
  for (const char* f : {"TARIVON.CFG", "A312.TVF", "A708.TVF", "A815.TVF"})
    fs::rename(f, fs::path("conf") / f);
  fs::current_path("conf/away");
  const std::string cfg = (dir.path() / "conf" / "TARIVON.CFG").string();
  ScopedEnv env({{"PATH", (dir.path() / "nothing").c_str()}, {"TARIVON_CFG", cfg.c_str()}});
  const Outcome r = tvquery({"500"});
  EXPECT_EQ(r.code, query::exit_found) << r.err;
  EXPECT_NE(r.out.find("A.C. 708"), std::string::npos);
  EXPECT_NE(r.out.find("A.C. 312"), std::string::npos);
  EXPECT_NE(r.out.find("A.C. 815"), std::string::npos);

  // --help lists the places, this one with the file it names now.
  const Outcome help = tvquery({"--help"});
  EXPECT_NE(help.out.find("the file $TARIVON_CFG names: " + cfg + "\n"), std::string::npos) << help.out;
}

Outcome run_program(const std::string& args) {
  // Only the working directory holds a configuration: none along PATH may answer.
  return test::run_shell("PATH=/nonexistent " + std::string(TVQUERY_PATH) + " " + args);
}

TEST_F(Tvquery, ProgramGivesItsExitCodesAndStreams) {
  EXPECT_EQ(run_program("344").code, 0);
  EXPECT_TRUE(run_program("--json 344 12").out.starts_with("{\n  \"prefix\": \"344\","));
  EXPECT_EQ(run_program("999").code, 1);
  const Outcome bad = run_program("12");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "");
  fs::remove("TARIVON.CFG");
  EXPECT_EQ(run_program("344").code, 3);
}

// A configuration found whose read fails, at once or part-way through its lines, is named with the
// reason and taken for no configuration: never as a short file whose missing lines have no rates.
TEST_F(Tvquery, ConfigurationWhoseReadFailsIsNamedAndNotTakenAsShort) {
  struct Case {
    const char* name;
    bool proc_mem;          // TARIVON.CFG is /proc/self/mem, whose first read fails
    const char* preloaded;  // else the fault library fails the reads after some bytes
  };
  for (const Case& c :
       {Case{"the first read", true, ""},
        Case{"a read after the first line", false,
             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD=" FILE_FAULTS_PATH
             " TARIVON_FAIL_READ_AFTER=20 "}}) {
    SCOPED_TRACE(c.name);
    if (c.proc_mem) {
      fs::remove("TARIVON.CFG");
      fs::create_symlink("/proc/self/mem", "TARIVON.CFG");
    }
    const Outcome r =
        test::run_shell(std::string(c.preloaded) + "PATH=/nonexistent " + TVQUERY_PATH + " 344");
    EXPECT_EQ(r.code, query::exit_no_configuration);
    EXPECT_EQ(r.err, "tvquery: cannot read TARIVON.CFG: Input/output error\n");
    EXPECT_EQ(r.out, "");
  }
}

constexpr const char* as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

bool can_act_as_another_user() {
  return geteuid() == 0 && test::run_shell(std::string(as_nobody) + "true").code == 0;
}

// Another user who can write to a directory on root's PATH (a shared tools directory) plants a
// configuration there that names a file of root's as a database. Root's own word, TARIVON_CFG,
// comes first; without it the planted file is passed over, with a warning naming it.
TEST(TvqueryProgram, ConfigurationPlantedOnPathByAnotherUserChoosesNothing) {
  test::WorkDir here;  // where the shell keeps what the program wrote to standard error
  if (!can_act_as_another_user()) GTEST_SKIP() << "needs root and setpriv to act as another user";
  struct Shared {
    fs::perms mode;
    const char* reason;
  };
  for (const auto& [shared_mode, reason] :
       {Shared{fs::perms::all, "which every user can write to"},
        Shared{fs::perms::all | fs::perms::sticky_bit, "is owned by another user (uid 65534)"}}) {
    SCOPED_TRACE(reason);
    test::ScratchDir root_files;  // root's alone
    test::ScratchDir shared(test::ScratchDir::everyone);
    fs::permissions(shared.path(), shared_mode);
    root_files.write("SECRET.TVF", disk_record("ROOT SECRET", "344", 'B'));
    root_files.write("good/TARIVON.CFG", test::config_text({"A312.TVF", "A312.TVF", "A312.TVF"}, rates));
    root_files.write("good/A312.TVF", disk_record("BRACKENFORD", "344", 'B'));
    fs::create_directory(root_files / "cwd");
    const std::string planted =
        test::config_text({(root_files / "SECRET.TVF").string(), "A.TVF", "A.TVF"}, rates);
    ASSERT_EQ(test::run_shell(std::string(as_nobody) + "sh -c \"printf '%s' '" + planted + "' > " +
                              (shared / "TARIVON.CFG").string() + "\"")
                  .code,
              0);
    ASSERT_EQ(fs::file_size(shared / "TARIVON.CFG"), planted.size());

    const std::string run =
        "cd " + (root_files / "cwd").string() + " && PATH=" + shared.path().string() + ":/usr/bin:/bin ";
    const Outcome named = test::run_shell(run + "TARIVON_CFG=" + (root_files / "good/TARIVON.CFG").string() +
                                          " " + TVQUERY_PATH + " --find e");
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.out.find("SECRET"), std::string::npos) << named.out;
    EXPECT_NE(named.out.find("BRACKENFORD"), std::string::npos) << named.out;

    const Outcome searched = test::run_shell(run + "TARIVON_CFG= " + TVQUERY_PATH + " --find e");
    EXPECT_EQ(searched.code, query::exit_no_configuration);
    EXPECT_EQ(searched.out.find("SECRET"), std::string::npos) << searched.out;
    EXPECT_TRUE(searched.err.starts_with("tvquery: " + (shared / "TARIVON.CFG").string() + " "))
        << searched.err;
    EXPECT_NE(searched.err.find(std::string(reason) + ": passed over\n"), std::string::npos) << searched.err;
  }
}

// A configuration that is there but cannot be read is said to be so, by name, and nothing else is
// used in its stead; so is one TARIVON_CFG names that is missing.
TEST(TvqueryProgram, ConfigurationThatCannotBeReadIsNamedWithTheReason) {
  test::WorkDir here;  // where the shell keeps what the program wrote to standard error
  if (!can_act_as_another_user()) GTEST_SKIP() << "needs root and setpriv to read as another user";
  test::ScratchDir dir(test::ScratchDir::everyone);
  dir.write("locked/TARIVON.CFG", test::config_text({"A.TVF", "A.TVF", "A.TVF"}, rates));
  dir.write("path/TARIVON.CFG", test::config_text({"A.TVF", "A.TVF", "A.TVF"}, rates));
  fs::permissions(dir / "locked/TARIVON.CFG", fs::perms::owner_read);
  fs::permissions(dir / "path", fs::perms::all);
  fs::permissions(dir / "locked", fs::perms::all | fs::perms::sticky_bit);
  struct Case {
    std::string environment;  // and the working directory
    std::string says;
  };
  const std::string locked = (dir / "locked/TARIVON.CFG").string();
  for (const Case& c : {
           Case{"cd " + dir.path().string() + " && TARIVON_CFG=" + locked,
                "tvquery: cannot read TARIVON_CFG=" + locked + ": Permission denied\n"},
           Case{"cd " + dir.path().string() + " && TARIVON_CFG=" + locked + ".absent",
                "tvquery: cannot read TARIVON_CFG=" + locked + ".absent: No such file or directory\n"},
           Case{"cd " + (dir / "locked").string() + " && TARIVON_CFG=",
                "tvquery: cannot read TARIVON.CFG: Permission denied\n"},
       }) {
    SCOPED_TRACE(c.environment);
    const Outcome r = test::run_shell(c.environment + " PATH=" + (dir / "path").string() + ":/usr/bin:/bin " +
                                      as_nobody + TVQUERY_PATH + " 344");
    EXPECT_EQ(r.code, query::exit_no_configuration);
    EXPECT_EQ(r.err, c.says);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

namespace {

// Rows of --rate for the fixture: the columns, a header row for each header row read.
const std::string header = query::rate_header();

// A row as --rate writes it: its first columns as written (`front`), empty columns up to the error
// column, and the error; no row here counts the columns.
std::string rate_row(const std::string& front, const std::string& error = "") {
  common::CsvLine fields(0);
  EXPECT_TRUE(fields.split(front)) << front;
  EXPECT_LE(fields.count(), query::rate_column::error) << front;
  return front + std::string(query::rate_column::error + 1 - fields.count(), ',') + error;
}

TEST_F(Tvquery, RatePricesEachRowInTheColumnsOfItsPeriodsAndMarksTheRest) {
  struct Case {
    std::string line;  // as read, without its line end
    std::string row;   // as written, without its LF
  };
  const std::string not_a_number = "\"number: expected " + std::string(query::number_forms) + "\"";
  const std::string bad_minutes = "minutes: expected a whole number from 1 to 6039";
  const Case cases[] = {
      {"312-344-1234,15,$$", rate_row("312-344-1234,15,$$,312,344,B,BRACKENFORD,,1.11")},
      {"(312) 344-1234,15", rate_row("(312) 344-1234,15,,312,344,B,BRACKENFORD,1.65,1.11,0.79")},
      {"+1 312 344 1234,15,", rate_row("+1 312 344 1234,15,,312,344,B,BRACKENFORD,1.65,1.11,0.79")},
      {"312.500.0000,90,$", rate_row("312.500.0000,90,$,312,500,D,ALL THREE,,,6.82")},
      {"344,15,$$$", rate_row("344,15,$$$,312,344,B,BRACKENFORD,1.65")},  // one database holds it
      {"7086020000,2", rate_row("7086020000,2,,708,602,*,\"\"\"QUOTED\"\" M\xC3\xA9LAN\",0.20,0.15,0.10")},
      {"312-603,1,$", rate_row("312-603,1,$,312,603,B,A\\B TOWN,,,0.09")},
      {"500,1",
       rate_row("500,1,,,500", "\"prefix 500 is in the databases of 708, 312, 815: give the area code\"")},
      {"999,1", rate_row("999,1,,,999", "prefix 999 is in none of the databases")},
      {"212-344-1234,1",
       rate_row("212-344-1234,1,,212,344", "\"area code 212 is not one of 708, 312 and 815\"")},
      {"708-344-1234,1", rate_row("708-344-1234,1,,708,344", "prefix 344 is not in the database of 708")},
      {"708-601,1", rate_row("708-601,1,,708,601,b,LOWER BAND", "band b has no rates")},
      {"815-777,1", rate_row("815-777,1,,815,777,,NO BAND", "band (none) has no rates")},
      {"31-344,1", rate_row("31-344,1", not_a_number)},
      {"312-199-1234,1", rate_row("312-199-1234,1", "number: the prefix 199 is below 200")},
      {"312-344,0", rate_row("312-344,0,,312,344,B,BRACKENFORD", bad_minutes)},
      {"312-344,6040", rate_row("312-344,6040,,312,344,B,BRACKENFORD", bad_minutes)},
      {"312-344,1.5", rate_row("312-344,1.5,,312,344,B,BRACKENFORD", bad_minutes)},
      {"312-344,1,$$$$", rate_row("312-344,1,$$$$,312,344,B,BRACKENFORD",
                                  "\"period: expected $$$, $$ or $, or nothing for all three\"")},
      {"312-344", rate_row("312-344", "\"expected number,minutes[,period]\"")},
      {"312-344,1,$,x", rate_row("312-344,1,$", "\"expected number,minutes[,period]\"")},
      // Quoted fields, blanks and quotes inside, and the ways quoting goes wrong.
      {"\"312-344-1234\",\"15\",\"$\"", rate_row("312-344-1234,15,$,312,344,B,BRACKENFORD,,,0.79")},
      {"\"312, 344\",1", rate_row("\"312, 344\",1", not_a_number)},
      {" 312-344 , 15 ,  $ ", rate_row("\" 312-344 \",\" 15 \",\"  $ \",312,344,B,BRACKENFORD,,,0.79")},
      {"\"312-344\" ,1", rate_row("312-344,1,,312,344,B,BRACKENFORD,0.25,0.13,0.09")},
      {"\"312-344,1", rate_row("\"\"\"312-344,1\"", "a quoted field is not closed on its line")},
      {"\"312\"-344,1",
       rate_row("\"\"\"312\"\"-344,1\"", "a quoted field has more behind its closing quote")},
      {"312\"344,1",
       rate_row("\"312\"\"344\",1", not_a_number)},  // a quote and no comma: quoted all the same
      // What could drive a terminal is shown, not sent.
      {"\x1b]52;c;eA==\x07,1", rate_row("\\x1B]52;c;eA==\\x07,1", not_a_number)},
  };
  std::string input, expected;
  for (const Case& c : cases) {
    input += c.line + "\n";
    expected += c.row + "\n";
  }
  write_file("calls.csv", input);
  const Outcome r = tvquery({"--rate", "calls.csv"});
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.err, "tvquery: 19 rows could not be rated\n");
  // Row by row, for a readable failure.
  std::istringstream got(r.out), want(expected);
  std::string got_row, want_row;
  while (std::getline(want, want_row)) {
    ASSERT_TRUE(std::getline(got, got_row)) << "missing " << want_row;
    EXPECT_EQ(got_row, want_row);
  }
  EXPECT_EQ(r.out, expected);
}

TEST_F(Tvquery, RateReadsHeaderRowsCrLfBlankLinesAndAByteOrderMark) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::string row = rate_row("312-344,1,,312,344,B,BRACKENFORD,0.25,0.13,0.09") + "\n";
  const Case cases[] = {
      {"", ""},
      {"\n\r\n  \n\t\r\n", ""},  // blank lines are no rows
      {"312-344,1\r\n", row},    // CR LF
      {"312-344,1", row},        // no line end at the end
      {"312-344,1\r", row},
      {"number,minutes,period\r\n312-344,1\r\n", header + row},            // a header: the columns
      {"\xEF\xBB\xBFNumber , Minutes\n312-344,1\n", header + row},         // behind a byte-order mark
      {"312-344,1\n\nNUMBER,minutes\n\n312-344,1\n", row + header + row},  // wherever it stands
      {"\xEF\xBB\xBF"
       "312-344,1\n",
       row},
      {"312-344,1\n\xEF\xBB\xBF"
       "312-344,1\n",
       row + row},  // at any line: cut there, it is the first
  };
  for (const Case& c : cases) {
    write_file("calls.csv", c.input);
    const Outcome r = tvquery({"--rate", "calls.csv"});
    EXPECT_EQ(r.out, c.output) << c.input;
    EXPECT_EQ(r.code, query::exit_found) << c.input;
  }
}

TEST_F(Tvquery, RateTotalSumsTheAmountsShownAndCountsTheRowsNotRated) {
  // 1.65 + 1.65 + 0.25 at $$$: the sum of the amounts as shown, not of the unrounded costs.
  write_file("calls.csv", "312-344,15,$$$\n312-344,15\n312-344,1,$$$\n312-344,1,$\n999,1\n");
  Outcome r = tvquery({"--rate", "--total", "calls.csv"});
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_TRUE(r.out.ends_with("prefix 999 is in none of the databases\n" +
                              rate_row("total,32,,,,,,3.55,1.11,0.88", "1 row not rated") + "\n"))
      << r.out;
  write_file("calls.csv", "");
  r = tvquery({"calls.csv", "--total", "--rate"});
  EXPECT_EQ(r.out, rate_row("total,0,,,,,,0.00,0.00,0.00") + "\n");
  EXPECT_EQ(r.code, query::exit_found);

  // A rate beyond a float: the amounts that use it are no numbers, and so are their sums.
  test::Rates absurd = rates;
  absurd[1].additional[0] = "1e39";  // band B, each additional minute at $$$
  write_file("TARIVON.CFG", test::config_text({"A312.TVF", "A708.TVF", "A815.TVF"}, absurd));
  write_file("calls.csv", "312-344,1\n312-344,15\n");
  r = tvquery({"--rate", "--total", "calls.csv"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_EQ(r.out, rate_row("312-344,1,,312,344,B,BRACKENFORD,0.25,0.13,0.09") + "\n" +
                       rate_row("312-344,15,,312,344,B,BRACKENFORD,inf,1.11,0.79") + "\n" +
                       rate_row("total,16,,,,,,inf,1.24,0.88") + "\n");
}

TEST_F(Tvquery, RateOutputOfPartsJoinedIsTheOutputOfTheWhole) {
  // Every kind of row, a header in the middle, CR LF and LF, a line too long, no end at the end.
  const std::string input = "number,minutes,period\r\n312-344,15\r\n\n\"(312) 500-1234\",90,$\n500,1\n" +
                            std::string(query::longest_rate_line + 10, '7') +
                            "\n708-601,1\nnumber,minutes\n\"unclosed,1\r\n\xEF\xBB\xBF"
                            "7086020000,2,$$\n312-344,1";
  tariff::Configuration config;
  {
    std::optional<tariff::ConfigurationFile> file = tariff::open_configuration().file;
    ASSERT_TRUE(file);
    std::string failure;
    config = tariff::read_configuration(std::move(*file), failure).value();
  }
  const auto rate = [&](std::string_view text, std::size_t piece) {
    query::RateFilter filter(config, false);
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += piece) filter.feed(text.substr(at, piece), out);
    filter.finish(out);
    return out;
  };
  const std::string whole = rate(input, input.size());
  EXPECT_NE(whole.find("the line is longer than 4096 bytes"), std::string::npos);
  for (const std::size_t piece : {1, 2, 3, 7, 4096, 4097})
    EXPECT_EQ(rate(input, piece), whole) << "pieces of " << piece;
  for (std::size_t cut = 0; cut <= input.size(); ++cut) {
    if (cut != 0 && input[cut - 1] != '\n') continue;
    const std::string_view view(input);
    EXPECT_EQ(rate(view.substr(0, cut), 5) + rate(view.substr(cut), 5), whole) << "cut at " << cut;
  }
}

TEST_F(Tvquery, RateTableFindsWhatFindPrefixFinds) {
  // Lines a search reads in ways of their own: short ones that take the next line's bytes, a long
  // one, a CR inside, a repeated prefix, a bare LF, and data behind a Ctrl-Z.
  write_file("A312.TVF", disk_record("FIRST", "344", 'B') + "SHORT\r\n" + disk_record("X", "345", 'C') +
                             disk_record("SECOND", "344", 'D') + "LONGER THAN TWENTY-SEVEN CHARS 346B\r\n" +
                             "CR\rINSIDE                347C\r\n" + "BARE LF                348*\n" +
                             std::string(20, 'Z') + "\r\n" + disk_record("AFTER", "349", 'B') + "\x1A" +
                             disk_record("HIDDEN", "350", 'B'));
  tariff::Configuration config;
  {
    std::optional<tariff::ConfigurationFile> file = tariff::open_configuration().file;
    ASSERT_TRUE(file);
    std::string failure;
    config = tariff::read_configuration(std::move(*file), failure).value();
  }
  const query::PrefixTable table(config);
  for (std::size_t area = 0; area < tariff::area_count; ++area)
    for (int n = 0; n < 1000; ++n) {
      char prefix[4];
      std::snprintf(prefix, sizeof prefix, "%03d", n);
      common::PrefixRecord searched{};
      const bool found = common::find_prefix(prefix, config.database_names[area], searched);
      const common::PrefixRecord* r = table.find(area, prefix);
      ASSERT_EQ(r != nullptr, found) << area << " " << prefix;
      if (found) {
        EXPECT_EQ(std::string(r->locale.data()), std::string(searched.locale.data())) << prefix;
        EXPECT_EQ(r->band[0], searched.band[0]) << prefix;
      }
    }
  EXPECT_EQ(std::string(table.find(0, "344")->locale.data()), "FIRST                  ");
  EXPECT_EQ(table.find(0, "350"), nullptr);
}

TEST_F(Tvquery, RatePricesTheFirstRecordOfAPrefixHeldTwiceAsTheLookupDoes) {
  write_file("A312.TVF", disk_record("FIRST", "344", 'B') + disk_record("SECOND", "344", 'D'));
  write_file("calls.csv", "312-344,1\n344,1\n");
  const Outcome r = tvquery({"--rate", "calls.csv"});
  EXPECT_EQ(r.out, rate_row("312-344,1,,312,344,B,FIRST,0.25,0.13,0.09") + "\n" +
                       rate_row("344,1,,312,344,B,FIRST,0.25,0.13,0.09") + "\n");
  EXPECT_TRUE(tvquery({"344"}).out.starts_with("A.C. 312   Prefix: 344   Band: B   City: FIRST\n"));
}

TEST_F(Tvquery, RateRefusesWhatItCannotRead) {
  Outcome r = tvquery({"--rate", "missing.csv"});
  EXPECT_EQ(r.code, query::exit_usage);
  EXPECT_EQ(r.err, "tvquery: cannot open missing.csv: No such file or directory\n");
  fs::create_directory("dir.csv");
  r = tvquery({"--rate", "dir.csv"});
  EXPECT_EQ(r.code, query::exit_usage);
  EXPECT_EQ(r.err, "tvquery: dir.csv is a directory\n");
  // A read that fails is no end of the input: what was read is written, and the code says it.
  r = tvquery({"--rate", "--total", "/proc/self/mem"});  // its first read fails
  EXPECT_EQ(r.code, query::exit_no_configuration);
  EXPECT_EQ(r.err, "tvquery: cannot read /proc/self/mem: Input/output error\n");
  EXPECT_EQ(r.out, rate_row("total,0,,,,,,0.00,0.00,0.00") + "\n");
  for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"--rate", "a.csv", "b.csv"},
                                                    {"--rate", "--json"},
                                                    {"--total", "344"},
                                                    {"--rate", "--find", "x"}}) {
    r = tvquery(args);
    EXPECT_EQ(r.code, query::exit_usage) << args[0] << " " << args[1];
    EXPECT_NE(r.err.find("Usage: tvquery"), std::string::npos);
  }
}

// As GNU parallel --pipe runs it: the halves of a file through standard input (a file, a pipe), the
// outputs joined.
TEST_F(Tvquery, ProgramRatesTheHalvesOfAFileToTheBytesOfTheWhole) {
  std::string calls = "number,minutes,period\r\n";
  const char* numbers[] = {"312-344-1234", "(708) 602-0000", "+1 815 500 1234", "500", "212-344", "312-34"};
  const char* periods[] = {"", ",$$$", ",$$", ",$"};
  for (int i = 0; i < 30000; ++i)
    calls += std::string(numbers[i % 6]) + "," + std::to_string(i % 7000) + periods[i % 4] +
             (i % 10 == 0 ? "\r\n\n" : "\n");
  write_file("calls.csv", calls);
  const Outcome whole = run_program("--rate calls.csv");
  // The first run stands for nothing: run_program puts the program in front.
  const std::string path = TVQUERY_PATH;
  const Outcome halves = run_program("--version >/dev/null; split -n l/2 calls.csv part.; " + path +
                                     " --rate - <part.aa; cat part.ab | " + path + " --rate");
  ASSERT_GT(whole.out.size(), calls.size());
  EXPECT_EQ(whole.code, query::exit_not_found);
  EXPECT_NE(read_file("part.ab"), "");
  EXPECT_EQ(halves.out, whole.out);
}

// The program between two pipes: each row comes out while the input is still open.
TEST_F(Tvquery, ProgramRatesRowsAsTheyComeThroughAPipe) {
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    close(to_child[1]);
    close(from_child[0]);
    execl(TVQUERY_PATH, "tvquery", "--rate", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  const auto read_row = [&] {
    std::string row;
    char c;
    pollfd p{from_child[0], POLLIN, 0};
    while (poll(&p, 1, 5000) == 1 && read(from_child[0], &c, 1) == 1) {
      row += c;
      if (c == '\n') break;
    }
    return row;
  };
  for (const char* call : {"312-344,1\n", "number,minutes\n", "312-344,15,$$\n"}) {
    ASSERT_EQ(write(to_child[1], call, std::strlen(call)), static_cast<ssize_t>(std::strlen(call)));
    const std::string row = read_row();
    EXPECT_TRUE(row.ends_with("\n")) << "no row for " << call << " within 5 s";
    EXPECT_TRUE(row.starts_with(std::string(call).substr(0, 6))) << row;
  }
  close(to_child[1]);
  EXPECT_EQ(read_row(), "");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(from_child[0]);
}

}  // namespace

namespace {

TEST_F(Tvquery, FindListsEveryLocalityHoldingTheTextInAnyCase) {
  // An accented capital in the file (CP437 0x90 É, 0x8E Ä) and a lower-case one (0x82 é, 0x84 ä).
  write_file("A815.TVF",
             disk_record("ALL THREE 815", "500", '*') + disk_record("\x90TANG \x84RLE", "700", 'C') +
                 disk_record("ALL THREE AGAIN", "500", 'B') + disk_record("ZELLFORD", "701", 'D'));
  struct Case {
    std::string text;
    std::string found;  // the lines listed
  };
  const std::string melan = "A.C. 708   Prefix: 602   Band: *   City: \"QUOTED\" M\xC3\xA9LAN\n";
  const std::string etang = "A.C. 815   Prefix: 700   Band: C   City: \xC3\x89TANG \xC3\xA4RLE\n";
  const Case cases[] = {
      {"m\xC3\xA9lan", melan},              // é finds é
      {"M\xC3\x89LAN", melan},              // É finds é
      {"\xC3\xA9tang \xC3\x84rle", etang},  // é finds É, Ä finds ä
      {"\"quoted\"", melan},
      {"THREE ",  // the padding is not part of a locality: 312's ALL THREE does not end in a blank
       "A.C. 708   Prefix: 500   Band: C   City: ALL THREE 708\n"
       "A.C. 815   Prefix: 500   Band: *   City: ALL THREE 815\n"
       "A.C. 815   Prefix: 500   Band: B   City: ALL THREE AGAIN\n"},  // a record no lookup reaches
      {"a\\b", "A.C. 312   Prefix: 603   Band: B   City: A\\B TOWN\n"},
      {"zell",
       "A.C. 815   Prefix: 701   Band: D   City: ZELLFORD\n"},  // every letter folds, the last one too
  };
  for (const Case& c : cases) {
    const Outcome r = tvquery({"--find", c.text});
    EXPECT_EQ(r.out, c.found) << c.text;
    EXPECT_EQ(r.code, query::exit_found) << c.text;
  }
  Outcome r = tvquery({"--json", "--find=\xC3\x89TANG"});
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_EQ(
      r.out,
      "{\n  \"find\": \"\xC3\x89TANG\",\n  \"results\": [\n    {\"area_code\": \"815\", \"prefix\": \"700\", "
      "\"band\": \"C\", \"locality\": \"\xC3\x89TANG \xC3\xA4RLE\"}\n  ]\n}\n");

  r = tvquery({"--find", "e\xCC\x81tang"});  // e and a combining accent: not the letter é
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.err, "Locality not found!\n");
  r = tvquery({"--find", "NOWHERE", "--json"});
  EXPECT_EQ(r.code, query::exit_not_found);
  EXPECT_EQ(r.out, "{\n  \"find\": \"NOWHERE\",\n  \"results\": []\n}\n");

  for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"--find"},
                                                    {"--find", "M\x82LAN"},  // CP437, not UTF-8
                                                    {"--find", "x", "344"},
                                                    {"--find", "x", "--find", "y"}}) {
    r = tvquery(args);
    EXPECT_EQ(r.code, query::exit_usage) << args.back();
    EXPECT_NE(r.err.find("Usage: tvquery"), std::string::npos);
  }
  EXPECT_TRUE(
      tvquery({"--find", "M\x82LAN"}).err.starts_with("tvquery: TEXT must be UTF-8, not 'M\\x82LAN'"));
}

}  // namespace
