// The --version text and the writing of --help and --version answers.
#include "common/program_answer.h"

#include <cerrno>
#include <cstring>

namespace common {

std::string version_text(std::string_view program) {
  std::string text(program);
  // Both macros must be string literals, since they join the text around them at compile time.
  text += " " TARIVON_VERSION
          "\n"
          "Copyright (C) " TARIVON_COPYRIGHT_YEAR
          " The TARIVON developers\n"
          "License MIT: <https://opensource.org/license/mit>.\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

int write_answer(std::ostream& out, std::ostream& err, std::string_view program, std::string_view text,
                 int failure) {
  // Cleared first, so that an error left by an earlier call is not reported as the reason.
  errno = 0;
  out << text;
  // Buffered text may fail only when flushed, so the stream is tested after this.
  out.flush();
  if (out) return 0;
  // Saved before writing to `err`, which can change errno.
  const int reason = errno;
  err << program << ": could not write to standard output";
  if (reason != 0) err << ": " << std::strerror(reason);
  err << '\n';
  err.flush();
  return failure;
}

}  // namespace common
