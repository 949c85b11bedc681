// tarivon on the terminal.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/tarivon.h"
#include "common/program_answer.h"
#include "platform/terminal/terminal_platform.h"
#include "tariff/config.h"
#include "tariff/texts.h"

namespace {

// The area codes and period names come from the tariff tables, so the text follows a change there.
// It ends by announcing a list of places, which the caller must append.
std::string usage_text() {
  return "Usage: tarivon [-m] [-b] [-c]\n"
         "       tarivon --help | --version\n"
         "\n"
         "The Veltrania call-cost analyzer. Type a three-digit exchange prefix: for every area code\n"
         "(" +
         tariff::area_codes_text(nullptr) +
         ") whose database holds it, a window shows the band, the locality and the cost of\n"
         "a 1-, 15-, 30-, 45- and 60-minute call in the three rate periods (" +
         tariff::period_names_text(nullptr) +
         "). F2 switches the\n"
         "Compute window on and off, which prices a call of any length. Esc at the prefix prompt ends it;\n"
         "Ctrl-Z suspends it.\n"
         "\n"
         "Switches (also written /m, /b, /c, and several in one, as -mc):\n"
         "  -m, -b     monochrome colours\n"
         "  -c         CGA snow avoidance (no effect on a terminal)\n"
         "\n"
         "Environment: NO_COLOR (not empty) monochrome colours, as -m; TARIVON_SOUND=off silent tones;\n"
         "TARIVON_CFG and XDG_CONFIG_HOME, places of TARIVON.CFG (below).\n"
         "\n"
         "Exit status: 0 after Esc at the prefix prompt; 1 when TARIVON.CFG is not found or cannot be\n"
         "read, a window cannot be opened (\"Memory allocation error\"), there is no terminal to run\n"
         "on or --help or --version cannot be written; when ended by a signal (Ctrl-C, a hangup), that\n"
         "signal.\n"
         "\n"
         "Files: TARIVON.CFG names the databases of " +
         tariff::file_order_area_codes_text() +
         " and holds the rates in cents. A\n"
         "database it names is looked for as given, then in each directory of PATH, then beside\n"
         "TARIVON.CFG. TARIVON.CFG itself is the first found of these places:\n";
}

// --help and --version, before any terminal is taken; every other argument is a switch of the program.
bool answered_on_its_own(const std::vector<std::string_view>& args, int& code) {
  // The search starts past the program name, so args must not be empty; main tests that first.
  // Only a whole argument matches, at any position: "tarivon -m --help" prints the help and
  // ignores -m.
  auto given = [&](std::string_view name) {
    return std::find(args.begin() + 1, args.end(), name) != args.end();
  };
  // With both options given, --help is the one answered.
  if (given("--help")) {
    const std::string text =
        usage_text() + tariff::describe_configuration_places(tariff::ConfigSearch::from_environment(), "  ") +
        std::string(tariff::trust_rule_text);
    code = common::write_answer(std::cout, std::cerr, "tarivon", text, 1);
  } else if (given("--version")) {
    code = common::write_answer(std::cout, std::cerr, "tarivon", common::version_text("tarivon"), 1);
  } else {
    // code is left untouched here, and main goes on to start the analyzer.
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  int code = 0;
  // Answered before the platform is built, so both options work where there is no terminal, as in
  // a pipe.
  if (!args.empty() && answered_on_its_own(args, code)) return code;
  int signal = 0;
  try {
    // The platform lives only inside the try block. Its destructor has run before exit_status is
    // called or, when the error comes after its construction, before the message is printed.
    terminal::TerminalPlatform platform;
    code = analyzer::run_tarivon(platform, args);
    // Copied out while the platform still exists, because the final status is worked out after it
    // is gone.
    signal = platform.ending_signal();
  } catch (const terminal::TerminalError& e) {
    std::fprintf(stderr, "tarivon: %s\n", e.what());
    return 1;
  }
  // A run ended by a signal has to end with that signal, as the usage text promises, so the signal
  // is handed over along with the code.
  return terminal::exit_status(code, signal);
}
