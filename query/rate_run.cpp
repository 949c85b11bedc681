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

int run_rate(const tariff::Configuration& config, const std::string& file, const CallOptions& options,
             std::ostream& out, std::ostream& err) {
  int fd = STDIN_FILENO;
  struct FdCloser {
    int fd;
    ~FdCloser() {
      if (fd >= 0) ::close(fd);
    }
  } closer{-1};
  const std::string name = file == "-" ? "standard input" : common::shown_text(file);
  if (file != "-") {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err << "tvquery: cannot open " << name << ": " << std::strerror(errno) << "\n";
      return exit_usage;
    }
    closer.fd = fd;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    err << "tvquery: " << name << " is a directory\n";
    return exit_usage;
  }
  // A regular file is read as fast as it goes; anything else (a pipe, a terminal, a socket) may
  // make the next read wait, so the rows so far go out before each read: a consumer sees every
  // row as soon as its line came in, and a fast producer still costs one write per read.
  const bool flush_before_read = !S_ISREG(st.st_mode);

  RateFilter filter(make_rate_book(config), options);
  // Columns that cannot be used are found before anything is written: in the options, or in the
  // header of the first row.
  const auto refused = [&] {
    err << "tvquery: " << filter.stop_message() << "\n";
    return filter.stop_code();
  };
  if (filter.stop_code() != 0) return refused();
  constexpr std::size_t chunk = 64 * 1024;
  // Not zeroed: read() fills what is used.
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk);
  std::string rows;
  rows.reserve(2 * chunk + 1024);
  const auto put = [&] {
    out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
    rows.clear();
  };
  bool read_failed = false;
  while (out) {
    if (flush_before_read && !rows.empty()) {
      put();
      out.flush();
    }
    const ssize_t n = ::read(fd, buffer.get(), chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err << "tvquery: cannot read " << name << ": " << std::strerror(errno) << "\n";
      read_failed = true;
      break;
    }
    if (n == 0) break;
    filter.feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)), rows);
    if (filter.stop_code() != 0) return refused();
    if (rows.size() >= chunk) put();
  }
  if (out) {
    filter.finish(rows);
    if (filter.stop_code() != 0) return refused();
    put();
  }
  if (flush_or_report(out, err, exit_found) != exit_found || read_failed) return exit_no_configuration;
  if (const std::uint64_t unrated = filter.unrated_rows()) {
    err << "tvquery: " << rows_text(unrated) << " could not be rated\n";
    return exit_not_found;
  }
  return exit_found;
}

}  // namespace query
