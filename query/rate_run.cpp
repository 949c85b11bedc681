// tvquery --rate as a program: a file or standard input read through the filter, the rows written
// as they come.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/shown_text.h"
#include "query/rate_filter.h"
#include "query/tvquery.h"

namespace query {

namespace {

// Where the rows come from: standard input, or FILE opened for this run (and closed after it).
struct RateInput {
  RateInput() = default;
  ~RateInput() {
    if (owned) ::close(fd);
  }
  RateInput(const RateInput&) = delete;
  RateInput& operator=(const RateInput&) = delete;

  int fd = STDIN_FILENO;
  bool owned = false;
  std::string name;      // as messages show it
  bool regular = false;  // a regular file, not a pipe, a terminal or a socket
};

// FILE, "-" for standard input; false, with the reason on `err`, for one that cannot be opened or
// is a directory.
bool open_input(const std::string& file, RateInput& input, std::ostream& err) {
  input.name = file == "-" ? "standard input" : common::shown_text(file);
  if (file != "-") {
    input.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (input.fd < 0) {
      err << "tvquery: cannot open " << input.name << ": " << std::strerror(errno) << "\n";
      return false;
    }
    input.owned = true;
  }
  struct stat st {};
  if (::fstat(input.fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    err << "tvquery: " << input.name << " is a directory\n";
    return false;
  }
  input.regular = S_ISREG(st.st_mode);
  return true;
}

enum class Streamed { whole, stopped, read_failed };

// The input read through the filter, the rows written as they come, to its end or a read that
// fails (said on `err`; the rows read so far are written all the same). Stops where the filter
// stops the rating, and once `out` fails.
Streamed stream_rows(RateFilter& filter, const RateInput& input, std::ostream& out, std::ostream& err) {
  // A regular file is read as fast as it goes; anything else (a pipe, a terminal, a socket) may
  // make the next read wait, so the rows so far go out before each read: a consumer sees every
  // row as soon as its line came in, and a fast producer still costs one write per read.
  const bool flush_before_read = !input.regular;
  constexpr std::size_t chunk = 64 * 1024;
  // Not zeroed: read() fills what is used.
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk);
  std::string rows;
  rows.reserve(2 * chunk + 1024);
  const auto put = [&] {
    out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
    rows.clear();
  };
  Streamed streamed = Streamed::whole;
  while (out) {
    if (flush_before_read && !rows.empty()) {
      put();
      out.flush();
    }
    const ssize_t n = ::read(input.fd, buffer.get(), chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err << "tvquery: cannot read " << input.name << ": " << std::strerror(errno) << "\n";
      streamed = Streamed::read_failed;
      break;
    }
    if (n == 0) break;
    filter.feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)), rows);
    if (filter.stop_code() != 0) return Streamed::stopped;
    if (rows.size() >= chunk) put();
  }
  if (out) {
    filter.finish(rows);
    if (filter.stop_code() != 0) return Streamed::stopped;
    put();
  }
  return streamed;
}

}  // namespace

int run_rate(const tariff::Configuration& config, const std::string& file, const CallOptions& options,
             std::ostream& out, std::ostream& err) {
  RateInput input;
  if (!open_input(file, input, err)) return exit_usage;
  RateFilter filter(make_rate_book(config), options);
  // Columns that cannot be used are found before anything is written: in the options, or in the
  // header of the first row.
  const Streamed streamed =
      filter.stop_code() != 0 ? Streamed::stopped : stream_rows(filter, input, out, err);
  if (streamed == Streamed::stopped) {
    err << "tvquery: " << filter.stop_message() << "\n";
    return filter.stop_code();
  }
  if (flush_or_report(out, err, exit_found) != exit_found || streamed == Streamed::read_failed)
    return exit_no_configuration;
  if (const std::uint64_t unrated = filter.unrated_rows()) {
    err << "tvquery: " << rows_text(unrated) << " could not be rated\n";
    return exit_not_found;
  }
  return exit_found;
}

}  // namespace query
