// tvband on the terminal.
#include <iostream>
#include <vector>

#include "bandedit/tvband.h"
#include "platform/console/raw_console.h"
#include "platform/console/tool_arguments.h"

namespace {

// Settles the command line first and, only when that yields no exit code, builds the console and
// hands it to the band editor, whose result becomes the exit code of the process.
constexpr std::string_view help =
    "Copies a prefix database (a .TVF file) into a new one and asks for the band (*, B, C or D)\n"
    "of each locality on the way; the records of one locality in a row take one answer.\n"
    "\n"
    "It asks for the names of the two files, typed without their extension: \".tvf\" is\n"
    "appended. Both are looked for in the working directory only; an existing file whose name\n"
    "matches in any case (AC312.TVF for ac312) is the one used, and a new one is made with the\n"
    "name as typed. Escape at a prompt or a question ends the run; the records answered until\n"
    "then are kept. With standard input not a terminal, a line feed is Enter as well; input\n"
    "that ends at a question keeps nothing. The output is written in full beside the file it\n"
    "replaces, or over it only at the end, so a run that fails or is killed leaves it as it was.\n"
    "\n"
    "Exit codes: 0 copied, or ended by Escape (or the end of input at a prompt); 1 a file could\n"
    "not be opened or read, another run writes the output, the output would be the input, the\n"
    "input ended at a question, or --help or --version could not be written; 2 an argument it\n"
    "does not take; 255 the output could not be written (it is then left as it was).\n";

}  // namespace

int main(int argc, char** argv) {
  // Steps over the program name; with argc 0 nothing is skipped and the list is empty, while argc
  // 3 gives two views. They point into argv, which lasts as long as the process.
  const std::vector<std::string_view> args(argv + (argc > 0), argv + argc);
  // The test is whether a code is present, not its value, so a code of 0 ends the run here too,
  // before a console exists.
  if (auto code = console::tool_arguments(args, {"tvband", help}, std::cout, std::cerr)) return *code;
  console::RawConsole console;
  // The console is passed by reference and outlives the whole dialogue: its destructor runs after
  // the exit code is known.
  return bandedit::run_tvband(console);
}
