// tventry on the terminal.
#include <iostream>
#include <vector>

#include "entry/tventry.h"
#include "platform/console/raw_console.h"
#include "platform/console/tool_arguments.h"

namespace {

// Lets console::tool_arguments look at the arguments first, with this help text at hand, and ends
// with its exit code when it gives one. Otherwise the record dialogue runs on a raw console, and
// its result is the exit code.
constexpr std::string_view help =
    "Appends records to a prefix database, typed one after the other: a three-digit prefix,\n"
    "a locality of up to 23 characters (stored in capitals) and a band (*, B, C or D).\n"
    "\n"
    "It asks first for the file's name, used as typed, in the working directory; an existing\n"
    "file whose name matches in any case (AC312.TVF for ac312.tvf) is the one appended to.\n"
    "Escape at the prefix prompt ends the run; every record whose band was given is in the\n"
    "file. With standard input not a terminal, a line feed is Enter as well; input that ends\n"
    "inside a record writes nothing of it.\n"
    "\n"
    "Exit codes: 0 ended by Escape or the end of input at the prefix prompt; 1 the file could\n"
    "not be opened, another run writes it, the input ended inside a record, or --help or\n"
    "--version could not be written; 2 an argument it does not take; 255 a record could not be\n"
    "written (it is not kept).\n";

}  // namespace

int main(int argc, char** argv) {
  // The comparison counts as 0 or 1, so an argv without even a program name gives an empty list.
  const std::vector<std::string_view> args(argv + (argc > 0), argv + argc);
  if (auto code = console::tool_arguments(args, {"tventry", help}, std::cout, std::cerr)) return *code;
  // Made only after the arguments are settled; it must outlive run_tventry, which works through a
  // reference to it.
  console::RawConsole console;
  return entry::run_tventry(console);
}
