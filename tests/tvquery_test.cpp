// tvquery in-process and as a program: lookup order, tables and JSON, amounts, exit codes.
#include "query/tvquery.h"
#include "query/phone_number.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools_fixture.h"

namespace {

namespace fs = std::filesystem;
using test_support::disk_record;
using test_support::read_file;
using test_support::write_file;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome tvquery(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  const int code = query::run_tvquery(args, out, err);
  return {code, out.str(), err.str()};
}

// First-minute and additional-minute rates in cents, per band, each in the order $$$, $$, $.
struct BandRates {
  std::array<const char*, 3> first;
  std::array<const char*, 3> additional;
};

std::string configuration(const std::array<std::string, 3>& names_312_708_815,
                          const std::array<BandRates, 4>& rates) {
  std::string text;
  for (const std::string& name : names_312_708_815) text += "database=" + name + "\r\n";
  for (const BandRates& band : rates) {
    for (const char* r : band.first) text += std::string("first=") + r + "\r\n";
    for (const char* r : band.additional) text += std::string("additional=") + r + "\r\n";
  }
  return text;
}

const std::array<BandRates, 4> rates = {{
    {{"12", "9", "6"}, {"8", "6", "4"}},        // '*'
    {{"25", "13", "9"}, {"10", "7", "5"}},      // 'B'
    {{"12.5", "17", "12"}, {"7.5", "9", "6"}},  // 'C': 15 minutes at $$$ are 117.5 cents
    {{"30", "21", "15"}, {"15", "10.5", "7.5"}},
}};

class Tvquery : public ::testing::Test {
 protected:
  Tvquery() {
    write_file("TARIVON.CFG", configuration({"A312.TVF", "A708.TVF", "A815.TVF"}, rates));
    write_file("A312.TVF", disk_record("BRACKENFORD", "344", 'B') + disk_record("ALL THREE", "500", 'D') +
                               disk_record("A\\B TOWN", "603", 'B'));
    write_file("A708.TVF", disk_record("ALL THREE 708", "500", 'C') + disk_record("LOWER BAND", "601", 'b') +
                               disk_record("\"QUOTED\" M\x82LAN   ", "602", '*'));
    write_file("A815.TVF", disk_record("ALL THREE 815", "500", '*'));
  }
  test_support::TempWorkDir dir;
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
  std::array<BandRates, 4> absurd = rates;
  absurd[1].additional[0] = "1e39";  // band B, each additional minute at $$$: line 13
  absurd[1].first[2] = "-1e39";      // band B, first minute at $: line 12
  write_file("TARIVON.CFG", configuration({"A312.TVF", "A708.TVF", "A815.TVF"}, absurd));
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
  EXPECT_TRUE(tvquery({"\x1b]0;x\x07"}).err.starts_with("tvquery: NUMBER '\\x1B]0;x\\x07': expected a prefix"));
  EXPECT_TRUE(tvquery({"344", "1\x9b"})
                  .err.starts_with("tvquery: MINUTES must be a whole number from 1 to 6039, not '1\\x9B'"));
  EXPECT_TRUE(tvquery({"--\x1b"}).err.starts_with("tvquery: unknown option '--\\x1B'"));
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
  const char* bad[] = {"",         "34",          "3444",          "3a4",           "(344)",         "1-344",
                       "+344",     "+1",          "+2 312 344 1234", "312-34-41234", "3123-44-1234", "312--344",
                       "312-344-",  "-312-344",   "(312 344",      "312) 344",      "312-(344)",     "1312344",
                       "312-344-12345", "312-344-1234-5", "312/344", "3441234", "344-1234", "312,344"};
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
  EXPECT_TRUE(r.out.starts_with("{\n  \"prefix\": \"500\",\n  \"results\": [\n    {\n      \"area_code\": \"708\","));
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

  r = tvquery({"312-34-1234"});
  EXPECT_EQ(r.code, query::exit_usage);
  EXPECT_TRUE(r.err.starts_with("tvquery: NUMBER '312-34-1234': expected a prefix (344), an area code and "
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

TEST_F(Tvquery, FindsTheConfigurationAlongPathAndSkipsMissingDatabases) {
  fs::create_directory("etc");
  fs::rename("TARIVON.CFG", "etc/TARIVON.CFG");
  fs::remove("A708.TVF");
  const char* old_path = getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  setenv("PATH", (dir.path() / "nothing").c_str(), 1);
  const Outcome missing = tvquery({"344"});
  setenv("PATH", ("/nonexistent:" + (dir.path() / "etc").string()).c_str(), 1);
  const Outcome r = tvquery({"500"});
  setenv("PATH", saved.c_str(), 1);

  EXPECT_EQ(missing.code, query::exit_no_configuration);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Could not find TARIVON.CFG configuration file!\n");
  EXPECT_EQ(r.code, query::exit_found);
  EXPECT_EQ(r.out.find("A.C. 708"), std::string::npos);
  EXPECT_TRUE(r.out.starts_with("A.C. 312"));
}

Outcome run_program(const std::string& args) {
  const std::string command = std::string(TVQUERY_PATH) + " " + args + " 2>err.txt";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, read_file("err.txt")};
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

}  // namespace
