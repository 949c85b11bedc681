// The staged writer: the copy made beside the file or over it, the backup, the commit.
#include "common/staged_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/file_identity.h"
#include "common/file_write.h"

namespace common {

namespace {

constexpr std::size_t buffer_size = 256 * 1024;
constexpr off_t writeback_step = off_t{4} << 20;

std::string temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] == '/' ? dir : "/tmp";
}

// A file of ours no one else can have made: created here, not opened.
int create_new(const std::string& name, mode_t mode) {
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// A named scratch file `stem` + a few random characters, which `guard` removes should an ending
// signal come; none comes between the file made and the guard set.
int create_scratch(const std::string& stem, mode_t mode, std::string& name, ScratchName& guard) {
  static unsigned counter = 0;
  HeldSignals held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long mix = (static_cast<unsigned long>(::getpid()) << 16) ^ (++counter * 2654435761u);
    std::array<char, 16> tail{};
    std::snprintf(tail.data(), tail.size(), "%06lx", mix & 0xFFFFFF);
    name = stem + tail.data();
    const int fd = create_new(name, mode);
    if (fd >= 0) guard = ScratchName(name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// An unnamed file in `dir`; where the file system cannot make one, a named one from `stem`.
int open_copy(const std::string& dir, const std::string& stem, mode_t mode, std::string& named,
              ScratchName& guard) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  return create_scratch(stem, mode, named, guard);
}

// Copies the bytes of `from`, from its start, to where `to` stands; false (errno set) when it fails.
bool copy_bytes(int from, int to, off_t* copied = nullptr) {
  std::string buffer(buffer_size, '\0');
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (!write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
    at += n;
  }
  if (copied != nullptr) *copied = at;
  return true;
}

// Writes what `from` holds over the file open on `to`, from its start, and syncs it.
bool write_over(int from, int to) {
  off_t size = 0;
  return ::lseek(to, 0, SEEK_SET) == 0 && copy_bytes(from, to, &size) && ::ftruncate(to, size) == 0 &&
         ::fsync(to) == 0;
}

bool same_contents(int a, int b) {
  std::string x(buffer_size, '\0'), y(buffer_size, '\0');
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(a, x.data(), x.size(), at);
    const ssize_t m = ::pread(b, y.data(), y.size(), at);
    if (n < 0 || n != m) return false;
    if (n == 0) return true;
    if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0) return false;
    at += n;
  }
}

std::string backup_in_temporary(const struct stat& st, const std::string& target, std::string_view program) {
  return temporary_directory() + "/" + std::string(program) + "-backup-" + std::to_string(st.st_dev) + "-" +
         std::to_string(st.st_ino) + "-" + base_name_of(target);
}

// A backup left by a run cut short, when there is one of ours: its name. One that holds what the
// file holds lost nothing (the run was cut short before its last step) and is removed.
std::string standing_backup(int target_fd, const struct stat& st, const std::string& target,
                            std::string_view program) {
  for (const std::string& name :
       {target + "." + std::string(program) + "-backup", backup_in_temporary(st, target, program)}) {
    struct stat b {};
    if (::lstat(name.c_str(), &b) != 0 || !S_ISREG(b.st_mode) || b.st_uid != ::geteuid()) continue;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return name;
    const bool same = same_contents(fd, target_fd);
    ::close(fd);
    if (!same) return name;
    ::unlink(name.c_str());
  }
  return {};
}

mode_t created_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

StagedFile::Opened StagedFile::open(const std::string& name, std::string_view program) {
  Opened opened;
  auto fail = [&](Problem problem) {
    opened.problem = problem;
    opened.error = errno;
    opened.file.reset();
    return std::move(opened);
  };
  std::unique_ptr<StagedFile> f(new StagedFile());
  f->program_ = program;
  // From here on the name is the place it leads to, opened without following a link: one planted
  // there after the check is refused, not followed.
  const std::string place = follow_links(name);
  if (place.empty()) {
    errno = EACCES;
    return fail(Problem::cannot_open);
  }
  struct stat st {};
  f->existed_ = ::stat(place.c_str(), &st) == 0;
  if (!f->existed_ && errno != ENOENT) return fail(Problem::cannot_open);
  if (f->existed_ && S_ISCHR(st.st_mode)) {
    f->kind_ = Kind::direct;
    f->fd_ = ::open(place.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (f->fd_ < 0) return fail(Problem::cannot_open);
    opened.file = std::move(f);
    return opened;
  }
  if (f->existed_ && !S_ISREG(st.st_mode)) {
    errno = 0;
    return fail(Problem::cannot_open);
  }

  if (f->existed_) {
    Locked locked = Locked::failed;
    constexpr int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
    f->target_fd_ = open_locked(place, O_RDWR | flags, 0, locked);
    if (f->target_fd_ < 0 && locked == Locked::failed && errno == EACCES)
      f->target_fd_ = open_locked(place, O_WRONLY | flags, 0, locked);
    if (locked == Locked::busy) return fail(Problem::busy);
    if (f->target_fd_ < 0) return fail(Problem::cannot_open);
    const int fl = ::fcntl(f->target_fd_, F_GETFL);
    if (fl >= 0) ::fcntl(f->target_fd_, F_SETFL, fl & ~O_NONBLOCK);
    f->target_ = name_of_open_file(f->target_fd_);
    if (f->target_.empty() || ::fstat(f->target_fd_, &st) != 0) return fail(Problem::cannot_open);
    // Another user's file in a directory open to all is theirs to read and change after the copy.
    if (planted_in_open_directory(f->target_, st)) {
      errno = EACCES;
      return fail(Problem::cannot_open);
    }
    if ((fl & O_ACCMODE) == O_RDWR) {
      opened.backup = standing_backup(f->target_fd_, st, f->target_, program);
      if (!opened.backup.empty()) return fail(Problem::backup_stands);
    }
  } else {
    f->target_ = place;
  }

  // Beside the file, unless that would split its hard links or lose what it is.
  const std::string stem = f->target_ + "." + std::string(program) + "-";
  if (!f->existed_ || st.st_nlink == 1) {
    f->fd_ = open_copy(directory_of(f->target_), stem, f->existed_ ? 0600 : created_mode(), f->named_,
                       f->named_guard_);
    if (f->fd_ >= 0 && f->existed_ && !take_identity(f->fd_, f->target_fd_, st)) {
      ::close(f->fd_);
      f->fd_ = -1;
      if (!f->named_.empty()) ::unlink(f->named_.c_str());
      f->named_guard_.forget();
      f->named_.clear();
    }
    if (f->fd_ >= 0) {
      opened.file = std::move(f);
      return opened;
    }
    if (!f->existed_) return fail(Problem::cannot_open);
  }

  // In place: the copy is staged where it can be, the old contents saved first.
  f->kind_ = Kind::in_place;
  f->fd_ = ::open(directory_of(f->target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (f->fd_ < 0) {
    const std::string tmp = temporary_directory();
    f->fd_ = open_copy(tmp, tmp + "/" + std::string(program) + "-copy-", 0600, f->named_, f->named_guard_);
  }
  if (f->fd_ < 0 || !f->make_backup(st, program)) return fail(Problem::cannot_open);
  opened.file = std::move(f);
  return opened;
}

bool StagedFile::make_backup(const struct stat& st, std::string_view program) {
  if ((::fcntl(target_fd_, F_GETFL) & O_ACCMODE) != O_RDWR) {
    errno = EACCES;
    return false;
  }
  // Made whole, synced, and only then given its name: a backup that stands is never a torn one.
  int error = EACCES;
  for (const std::string& name :
       {target_ + "." + std::string(program) + "-backup", backup_in_temporary(st, target_, program)}) {
    const std::string dir = directory_of(name);
    std::string named;
    ScratchName guard;
    const int fd = open_copy(dir, name + "-", 0600, named, guard);
    if (fd < 0) {
      error = errno;
      continue;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    bool ok = copy_bytes(target_fd_, fd) && ::fsync(fd) == 0;
    if (ok) {
      HeldSignals held;
      ok = (named.empty() ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW)
                          : ::link(named.c_str(), name.c_str())) == 0;
      if (ok) {
        backup_ = name;
        backup_guard_ = ScratchName(name);
      }
    }
    ok = ok && sync_directory(dir);
    error = errno;
    if (!named.empty()) ::unlink(named.c_str());
    ::close(fd);
    if (ok) return true;
    if (!backup_.empty()) ::unlink(backup_.c_str());
    backup_guard_.forget();
    backup_.clear();
  }
  errno = error;
  return false;
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!done_) {
    if (!named_.empty()) ::unlink(named_.c_str());
    if (!backup_.empty()) ::unlink(backup_.c_str());  // the file was never touched
  }
  if (target_fd_ >= 0) ::close(target_fd_);
}

void StagedFile::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool StagedFile::copy_present_contents() {
  if (failed() || !existed_) return !failed();
  if (!flush() || !copy_bytes(target_fd_, fd_, nullptr)) fail(errno);
  written_ = ::lseek(fd_, 0, SEEK_CUR);
  return !failed();
}

bool StagedFile::write(std::string_view bytes) {
  if (failed()) return false;
  if (buffer_.size() + bytes.size() > buffer_size && !flush()) return false;
  if (bytes.size() >= buffer_size) {
    if (!write_all(fd_, bytes)) fail(errno);
    written_ += static_cast<off_t>(bytes.size());
    return !failed();
  }
  if (buffer_.capacity() < buffer_size) buffer_.reserve(buffer_size);
  buffer_ += bytes;
  return true;
}

bool StagedFile::flush() {
  if (!buffer_.empty() && !failed() && !write_all(fd_, buffer_)) fail(errno);
  written_ += static_cast<off_t>(buffer_.size());
  buffer_.clear();
  // What the copy holds so far goes on its way to the disk without waiting for it: the sync in
  // commit() then has only the rest to wait for.
  if (kind_ == Kind::staged && written_ - written_back_ >= writeback_step) {
    ::sync_file_range(fd_, written_back_, written_ - written_back_, SYNC_FILE_RANGE_WRITE);
    written_back_ = written_;
  }
  return !failed();
}

StagedFile::Committed StagedFile::commit() {
  if (done_ || !flush()) return Committed::failed;
  if (kind_ == Kind::direct) {
    done_ = true;
    return Committed::done;
  }
  return kind_ == Kind::in_place ? commit_in_place() : commit_staged();
}

StagedFile::Committed StagedFile::commit_staged() {
  // The data reaches the disk before the name does, so that a power cut cannot leave an empty file
  // under it; nothing ends the program between the name given and the directory synced.
  if (::fsync(fd_) != 0) {
    fail(errno);
    return Committed::failed;
  }
  HeldSignals held;
  std::string from = named_;
  if (from.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!existed_ && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      done_ = true;
    } else if (existed_ || errno == EEXIST) {
      // Linked beside it, then renamed over it. A name of this run's kind that stands already was
      // left by one killed between the two steps: the lock says no run is using it.
      from = target_ + "." + program_ + "-new";
      int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, from.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == EEXIST && ::unlink(from.c_str()) == 0)
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, from.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0) {
        fail(errno);
        return Committed::failed;
      }
    } else {
      fail(errno);
      return Committed::failed;
    }
  }
  if (!done_ && ::rename(from.c_str(), target_.c_str()) != 0) {
    fail(errno);
    ::unlink(from.c_str());
    return Committed::failed;
  }
  done_ = true;
  named_guard_.forget();
  if (!sync_directory(directory_of(target_))) {
    fail(errno);
    return Committed::not_synced;
  }
  return Committed::done;
}

StagedFile::Committed StagedFile::commit_in_place() {
  HeldSignals held;
  done_ = true;
  if (write_over(fd_, target_fd_)) {
    ::unlink(backup_.c_str());
    backup_guard_.forget();
    sync_directory(directory_of(backup_));
    backup_.clear();
    if (!named_.empty()) ::unlink(named_.c_str());
    return Committed::done;
  }
  fail(errno);
  if (!named_.empty()) ::unlink(named_.c_str());
  const int saved = ::open(backup_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const bool restored = saved >= 0 && write_over(saved, target_fd_);
  if (saved >= 0) ::close(saved);
  backup_guard_.forget();  // the file may be torn: the backup must outlive any signal now
  if (restored) {
    ::unlink(backup_.c_str());
    backup_.clear();
  }
  return Committed::failed;
}

}  // namespace common
