// The command line of the console tools, which take no arguments but --help and --version.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace console {

constexpr int exit_unwritten = 1;  // --help or --version could not be written
constexpr int exit_usage = 2;      // an argument the tool does not take

struct ToolText {
  std::string_view name;  // "tvband"
  std::string_view help;  // what follows the usage line of --help
};

// Answers --help and --version on `out` (exit code 0, or 1 with a message on `err` when the
// answer cannot be written) and refuses anything else on `err` (exit code 2, the argument shown
// with its control bytes escaped). Nothing when there are no arguments: the tool runs.
std::optional<int> tool_arguments(std::span<const std::string_view> args, const ToolText& text,
                                  std::ostream& out, std::ostream& err);

}  // namespace console
