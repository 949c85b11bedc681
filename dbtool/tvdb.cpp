// tvdb: the command line, and opening the databases it reads.
#include "dbtool/tvdb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/program_answer.h"
#include "common/shown_text.h"

namespace dbtool {

namespace {

// Takes the command from the first argument, checks how many operands follow and passes them to
// the check, export or import routine, whose result becomes the exit code. A wrong command line
// gets a message and the usage on the error stream, and exit_usage. Databases are opened in two
// steps: open_regular yields a descriptor known to be a regular file, and open_database turns that
// into a stdio stream.
constexpr std::string_view usage_text =
    "Usage: tvdb check FILE...\n"
    "       tvdb export FILE\n"
    "       tvdb import CSV FILE\n";

constexpr std::string_view help_text =
    "Checks prefix databases and converts them to and from CSV.\n"
    "\n"
    "  check FILE...     report every line that is not a sound record, as FILE:LINE: message\n"
    "                    (exit 0 when clean, 1 when something was found)\n"
    "  export FILE       write the records as CSV (prefix,locality,band) to standard output\n"
    "  import CSV FILE   append the rows of CSV (\"-\": standard input) to FILE; a first row\n"
    "                    prefix,locality,band is a header; nothing is written unless every\n"
    "                    row is valid\n"
    "\n"
    "Exit codes: 0 done, 1 findings or rows refused or a failed write, 2 a usage error or a\n"
    "file that cannot be read.\n";

int usage_error(std::ostream& err, std::string_view what) {
  err << "tvdb: " << what << "\n" << usage_text << "Try 'tvdb --help' for more.\n";
  return exit_usage;
}

}  // namespace

// A released or moved-from object holds -1 and closes nothing, so a descriptor handed on is not
// closed twice.
ReadFd::~ReadFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<ReadFd> open_regular(std::string_view name, std::string& why) {
  const std::string path(name);
  // Non-blocking so that a FIFO cannot hang the open; the type is checked on the open file itself.
  ReadFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  // Zeroed, so that when fstat fails and leaves it untouched the mode is no directory, and the
  // reason given is "it is not a regular file".
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
    return std::nullopt;
  }
  // Once the type is known O_NONBLOCK is no longer needed: it alone is cleared, the other status
  // flags stay. A failure here does not fail the open.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<common::DosTextIn> open_database(std::string_view name, std::string& why) {
  std::optional<ReadFd> fd = open_regular(name, why);
  if (!fd) return std::nullopt;
  std::FILE* f = ::fdopen(fd->get(), "rb");
  if (f == nullptr) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  // The stream owns the descriptor from here on; without the release, fd's destructor would close
  // it under the stream. When fdopen fails, fd still owns it and closes it on return.
  fd->release();
  return common::DosTextIn(common::FilePtr(f));
}

int run_tvdb(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usage_error(err, "no command given");
  const std::string_view command = args[0];
  // Valid because args is not empty here: "export" alone leaves rest empty, "import a.csv b.tvf"
  // leaves the two names.
  const std::span<const std::string_view> rest = args.subspan(1);
  if (command == "--help" || command == "-h")
    return common::write_answer(out, err, "tvdb", std::string(usage_text) + std::string(help_text),
                                exit_failed);
  if (command == "--version")
    return common::write_answer(out, err, "tvdb", common::version_text("tvdb"), exit_failed);
  if (command == "check") {
    if (rest.empty()) return usage_error(err, "check needs at least one FILE");
    return run_check(rest, out, err);
  }
  if (command == "export") {
    if (rest.size() != 1) return usage_error(err, "export takes one FILE");
    return run_export(rest[0], out, err);
  }
  if (command == "import") {
    if (rest.size() != 2) return usage_error(err, "import takes a CSV and a FILE");
    return run_import(rest[0], rest[1], in, out, err);
  }
  return usage_error(err, "unknown command '" + common::shown_text(command) + "'");
}

}  // namespace dbtool
