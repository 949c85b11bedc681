// The destination database, written under a temporary name beside it and put in its place at the end.
#include "bandedit/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace bandedit {

StagedOutput::StagedOutput(std::string name, std::string temp, common::DosTextOut out)
    : name_(std::move(name)), temp_(std::move(temp)), out_(std::move(out)) {}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : name_(std::move(other.name_)), temp_(std::exchange(other.temp_, {})), out_(std::move(other.out_)) {}

StagedOutput::~StagedOutput() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::optional<StagedOutput> StagedOutput::open(const std::string& name) {
  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (exists && S_ISCHR(st.st_mode)) {
    auto direct = common::DosTextOut::open(name, common::DosTextOut::Mode::truncate);
    if (!direct) return std::nullopt;
    return StagedOutput(name, {}, std::move(*direct));
  }
  if (exists && !S_ISREG(st.st_mode)) return std::nullopt;

  std::vector<char> temp(name.begin(), name.end());
  for (char c : std::string_view(".XXXXXX")) temp.push_back(c);
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::nullopt;
  // The copy gets the mode the destination has, or a new file's mode.
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    ::close(fd);
    ::unlink(temp.data());
    return std::nullopt;
  }
  return StagedOutput(name, temp.data(), common::DosTextOut(common::FilePtr(f)));
}

bool StagedOutput::commit() {
  bool ok = out_->close();
  if (temp_.empty()) return ok;
  ok = ok && ::rename(temp_.c_str(), name_.c_str()) == 0;
  if (ok) temp_.clear();
  return ok;
}

}  // namespace bandedit
