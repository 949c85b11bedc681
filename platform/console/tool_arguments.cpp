// The command line of the console tools: --help, --version, and nothing else.
#include "platform/console/tool_arguments.h"

#include <cstdio>
#include <string>

#include "common/program_answer.h"

namespace console {

namespace {

// An argument as it may go to a terminal: a control byte as \xNN.
std::string escaped(std::string_view arg) {
  std::string out;
  for (unsigned char c : arg) {
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::optional<int> tool_arguments(std::span<const std::string_view> args, const ToolText& text,
                                  std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  const std::string_view arg = args[0];
  if (args.size() == 1 && (arg == "--help" || arg == "-h")) {
    const std::string usage = "Usage: " + std::string(text.name) + " [--help | --version]\n\n";
    return common::write_answer(out, err, text.name, usage + std::string(text.help), exit_unwritten);
  }
  if (args.size() == 1 && arg == "--version")
    return common::write_answer(out, err, text.name, common::version_text(text.name), exit_unwritten);
  err << text.name << ": takes no arguments, not '" << escaped(arg) << "'\n"
      << "Try '" << text.name << " --help' for more.\n";
  return exit_usage;
}

}  // namespace console
