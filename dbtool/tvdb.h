// tvdb: checks prefix databases and converts them to and from CSV, for scripts.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/dos_text.h"

namespace dbtool {

constexpr int exit_ok = 0;
// check: something found; export and import: nothing or not all done; --help and --version: not
// written
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;  // a usage error, or a file that cannot be read

// The whole program; `args` are the arguments behind the program name. `in` stands for the CSV "-".
int run_tvdb(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);

int run_check(std::span<const std::string_view> files, std::ostream& out, std::ostream& err);
int run_export(std::string_view file, std::ostream& out, std::ostream& err);
int run_import(std::string_view csv, std::string_view file, std::istream& in, std::ostream& out,
               std::ostream& err);

// A regular file open for reading, closed with the object.
class ReadFd {
 public:
  explicit ReadFd(int fd) : fd_(fd) {}
  ~ReadFd();
  ReadFd(ReadFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ReadFd& operator=(ReadFd&&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A database opened for reading, or in `why` the reason it cannot be: the system's error text, or
// that it is a directory or no regular file (a FIFO or a device could block or never end).
std::optional<ReadFd> open_regular(std::string_view name, std::string& why);
std::optional<common::DosTextIn> open_database(std::string_view name, std::string& why);

}  // namespace dbtool
