// The destination database, written under a temporary name beside it and put in its place at the end.
#include "bandedit/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace bandedit {

StagedOutput::StagedOutput(std::string name, std::string temp, bool unnamed, common::DosTextOut out)
    : name_(std::move(name)),
      temp_(std::move(temp)),
      staged_(unnamed || !temp_.empty()),
      unnamed_(unnamed),
      out_(std::move(out)) {}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : name_(std::move(other.name_)),
      temp_(std::exchange(other.temp_, {})),
      staged_(other.staged_),
      unnamed_(other.unnamed_),
      out_(std::move(other.out_)) {}

StagedOutput::~StagedOutput() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

namespace {

// A file with no name yet in the destination's directory: a run that is killed leaves nothing behind.
// Where the file system cannot do that, a named temporary file beside the destination.
int open_unnamed(const std::string& name, mode_t mode, std::string& temp) {
  std::string dir = name.substr(0, name.find_last_of('/') + 1);
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) return fd;
  std::vector<char> pattern(name.begin(), name.end());
  for (char c : std::string_view(".XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  fd = ::mkstemp(pattern.data());
  if (fd < 0) return -1;
  ::fchmod(fd, mode);
  temp = pattern.data();
  return fd;
}

// Gives the unnamed file the destination's name when there is no such file yet (done: `temp`
// stays empty), or else a name beside it for the rename.
bool link_unnamed(int fd, const std::string& name, std::string& temp) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = name + ".new" + (attempt ? std::to_string(attempt) : "");
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

std::optional<StagedOutput> StagedOutput::open(const std::string& name) {
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && S_ISCHR(st.st_mode)) {
    auto direct = common::DosTextOut::open(name, common::DosTextOut::Mode::truncate);
    if (!direct) return std::nullopt;
    return StagedOutput(name, {}, false, std::move(*direct));
  }
  if (exists && !S_ISREG(st.st_mode)) return std::nullopt;

  // The copy gets the mode the destination has, or a new file's mode.
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temp;
  const int fd = open_unnamed(name, mode, temp);
  if (fd < 0) return std::nullopt;
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
    return std::nullopt;
  }
  return StagedOutput(name, temp, temp.empty(), common::DosTextOut(common::FilePtr(f)));
}

bool StagedOutput::commit() {
  if (!staged_) return out_->close();
  bool ok = out_->flush();
  if (ok && unnamed_) ok = link_unnamed(::fileno(out_->file()), name_, temp_);
  ok = out_->close() && ok;
  ok = ok && (temp_.empty() || ::rename(temp_.c_str(), name_.c_str()) == 0);
  if (ok) temp_.clear();
  return ok;
}

}  // namespace bandedit
