// The destination database, written under a temporary name beside it and put in its place at the end.
#include "bandedit/staged_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace bandedit {

namespace {

std::string directory_of(const std::string& name) {
  std::string dir = name.substr(0, name.find_last_of('/') + 1);
  return dir.empty() ? "." : dir;
}

// The file `name` stands for: symbolic links followed to the end of their chain, a relative link
// read from its own directory. Where the chain ends in a name that does not exist, that name.
std::string follow_links(std::string name) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink(name.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0) return name;
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = name.find_last_of('/');
    name = link[0] == '/' || slash == std::string::npos ? link : name.substr(0, slash + 1) + link;
  }
  return name;  // a loop: opening it fails as it should
}

bool sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// A file with no name yet in `dir`: a run that is killed leaves nothing behind. Where the file
// system cannot do that, a named temporary file beside the destination (its name in `temp`).
int open_unnamed(const std::string& dir, const std::string& target, mode_t mode, std::string& temp) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::vector<char> pattern(target.begin(), target.end());
  for (char c : std::string_view(".XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temp = pattern.data();
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    temp.clear();
    return -1;
  }
  return fd;
}

// Makes the staged file `fd` the destination's double in owner and mode. False when it cannot be.
bool take_identity(int fd, const struct stat& destination) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if ((st.st_uid != destination.st_uid || st.st_gid != destination.st_gid) &&
      ::fchown(fd, destination.st_uid, destination.st_gid) != 0)
    return false;
  return ::fchmod(fd, destination.st_mode & 07777) == 0;  // after fchown, which may clear set-id bits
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

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A copy of what the file `name` holds, in an unnamed scratch file; nothing when it cannot be read.
common::FilePtr save_contents(const std::string& name) {
  const int in = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return nullptr;
  common::FilePtr saved(std::tmpfile());
  std::array<char, 64 * 1024> buffer{};
  bool ok = saved != nullptr;
  for (ssize_t n; ok && (n = ::read(in, buffer.data(), buffer.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && write_all(::fileno(saved.get()), buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(in);
  return ok ? std::move(saved) : nullptr;
}

// Puts the saved contents back into the file open on `fd`.
void restore_contents(int fd, std::FILE* saved) {
  if (saved == nullptr || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return;
  const int from = ::fileno(saved);
  if (::lseek(from, 0, SEEK_SET) != 0) return;
  std::array<char, 64 * 1024> buffer{};
  for (ssize_t n; (n = ::read(from, buffer.data(), buffer.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || !write_all(fd, buffer.data(), static_cast<std::size_t>(n))) return;
  }
  ::fsync(fd);
}

std::optional<common::DosTextOut> stream_on(int fd) {
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    ::close(fd);
    return std::nullopt;
  }
  return common::DosTextOut(common::FilePtr(f));
}

}  // namespace

StagedOutput::StagedOutput(Kind kind, std::string target, common::DosTextOut out)
    : kind_(kind), target_(std::move(target)), out_(std::move(out)) {}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : kind_(other.kind_),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      unnamed_(other.unnamed_),
      saved_(std::move(other.saved_)),
      done_(std::exchange(other.done_, true)),
      out_(std::move(other.out_)) {}

StagedOutput::~StagedOutput() {
  if (!done_) abandon();
}

std::optional<StagedOutput> StagedOutput::open(const std::string& name) {
  const std::string target = follow_links(name);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return std::nullopt;
  if (exists && S_ISCHR(st.st_mode)) {
    auto direct = common::DosTextOut::open(target, common::DosTextOut::Mode::truncate);
    if (!direct) return std::nullopt;
    return StagedOutput(Kind::direct, target, std::move(*direct));
  }
  if (exists && !S_ISREG(st.st_mode)) return std::nullopt;

  // An existing destination must take writing by this user, whichever way it is written.
  int writable = -1;
  if (exists) {
    writable = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writable < 0) return std::nullopt;
  }

  // Staged beside the destination, unless that would split its hard links or lose its owner.
  if (!exists || st.st_nlink == 1) {
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    std::string temp;
    int fd = open_unnamed(directory_of(target), target, mode, temp);
    if (fd >= 0 && exists && !take_identity(fd, st)) {
      ::close(fd);
      if (!temp.empty()) ::unlink(temp.c_str());
      fd = -1;
    }
    if (fd >= 0) {
      if (writable >= 0) ::close(writable);
      std::optional<common::DosTextOut> out = stream_on(fd);
      if (!out) {
        if (!temp.empty()) ::unlink(temp.c_str());
        return std::nullopt;
      }
      StagedOutput staged(Kind::staged, target, std::move(*out));
      staged.temp_ = std::move(temp);
      staged.unnamed_ = staged.temp_.empty();
      return staged;
    }
    if (!exists) return std::nullopt;  // nowhere to create it
  }

  // In place: emptied now, what it held kept aside in case the copy fails.
  common::FilePtr saved = save_contents(target);
  if (::ftruncate(writable, 0) != 0) {
    ::close(writable);
    return std::nullopt;
  }
  const int fl = ::fcntl(writable, F_GETFL);
  if (fl >= 0) ::fcntl(writable, F_SETFL, fl & ~O_NONBLOCK);
  std::optional<common::DosTextOut> out = stream_on(writable);
  if (!out) return std::nullopt;
  StagedOutput in_place(Kind::in_place, target, std::move(*out));
  in_place.saved_ = std::move(saved);
  return in_place;
}

void StagedOutput::abandon() {
  done_ = true;
  if (kind_ == Kind::in_place && out_ && out_->file() != nullptr) {
    std::fflush(out_->file());
    restore_contents(::fileno(out_->file()), saved_.get());
  }
  if (out_) out_->close();
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

void StagedOutput::start_writeback() {
  // The records of a copy written in place go a record per write and are not worth the calls.
  constexpr off_t step = off_t{4} << 20;
  if (kind_ != Kind::staged || done_ || out_->file() == nullptr) return;
  const int fd = ::fileno(out_->file());
  const off_t written = ::lseek(fd, 0, SEEK_CUR);
  if (written - written_back_ < step) return;
  ::sync_file_range(fd, written_back_, written - written_back_, SYNC_FILE_RANGE_WRITE);
  written_back_ = written;
}

bool StagedOutput::commit() {
  if (done_) return false;
  std::FILE* f = out_->file();
  // A write that failed on the way (the records go to the stream in several ways) leaves its mark
  // on the stream; what the stream still holds must reach the disk before the copy counts.
  bool ok = f != nullptr && std::ferror(f) == 0 && out_->flush();
  if (kind_ == Kind::direct) {
    done_ = true;
    return out_->close() && ok;
  }
  ok = ok && ::fsync(::fileno(f)) == 0;
  if (!ok) {
    abandon();
    return false;
  }
  done_ = true;
  if (kind_ == Kind::in_place) return out_->close();

  if (unnamed_ && !link_unnamed(::fileno(f), target_, temp_)) {
    abandon();
    return false;
  }
  if (!out_->close() || (!temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0)) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  return sync_directory(directory_of(target_));
}

}  // namespace bandedit
