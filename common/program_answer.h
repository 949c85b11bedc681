// What every program answers to --help and --version: the version text, and the writing of either
// answer to standard output, which fails the program when it cannot be written.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace common {

// The answer to --version: "NAME VERSION", then the copyright line and the licence, as GNU
// programs print them.
std::string version_text(std::string_view program);

// Writes `text` to `out` and flushes it. 0 when all of it was written; otherwise `failure`, after
// "PROGRAM: could not write to standard output" (and the system's reason, when it gave one) on
// `err`.
int write_answer(std::ostream& out, std::ostream& err, std::string_view program, std::string_view text,
                 int failure);

}  // namespace common
