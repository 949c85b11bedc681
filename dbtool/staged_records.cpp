// Records staged in a scratch file, then linked or appended into place.
#include "dbtool/staged_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dbtool {

namespace {

// Writes all of `bytes`, going on after a signal or a short write.
bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The mode a file made by open(..., 0666) gets under the process's umask.
mode_t created_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

StagedRecords::StagedRecords(std::string_view target, bool target_exists)
    : target_(target),
      target_exists_(target_exists),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {
  const std::size_t slash = target_.rfind('/');
  directory_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  // Unnamed where the file system allows it: a killed run then leaves nothing behind.
  fd_ = ::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) return;
  named_ = directory_ + "/.tvdb-import-XXXXXX";
  fd_ = ::mkostemp(named_.data(), O_CLOEXEC);
  if (fd_ >= 0) {
    ::fchmod(fd_, created_mode());
    if (target_exists_) {  // appended from, never linked: it needs no name
      ::unlink(named_.c_str());
      named_.clear();
    }
    return;
  }
  named_.clear();
  if (!target_exists_) {
    fail(errno);
    return;
  }
  // A database the user may append to in a directory the user may not write to: the records wait
  // in the temporary directory instead.
  const int error = errno;
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    fail(error);
    return;
  }
  fd_ = ::dup(::fileno(f));
  std::fclose(f);
  if (fd_ < 0) fail(error);
}

StagedRecords::~StagedRecords() {
  if (fd_ >= 0) ::close(fd_);
  if (!named_.empty()) ::unlink(named_.c_str());
}

void StagedRecords::fail(int error) {
  if (why_.empty()) why_ = std::strerror(error != 0 ? error : EIO);
}

void StagedRecords::flush() {
  if (!failed() && used_ > 0 && !write_all(fd_, buffer_.get(), used_)) fail(errno);
  used_ = 0;
}

bool StagedRecords::commit(bool add_line_end) {
  flush();
  if (failed()) return false;
  return target_exists_ ? append_to_target(add_line_end) : link_into_place();
}

bool StagedRecords::link_into_place() {
  // The data reaches the disk before the name does, so that a power cut cannot leave an empty
  // file under it; then the directory holding the new name.
  if (::fsync(fd_) != 0) {
    fail(errno);
    return false;
  }
  int linked;
  if (named_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW);
  } else {
    linked = ::link(named_.c_str(), target_.c_str());
  }
  if (linked != 0) {
    fail(errno);
    return false;
  }
  const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir >= 0 && ::fsync(dir) == 0;
  const int error = errno;
  if (dir >= 0) ::close(dir);
  if (!synced) {
    // The name may not last: take it away again rather than report a file that might vanish.
    ::unlink(target_.c_str());
    fail(error);
    return false;
  }
  return true;
}

bool StagedRecords::append_to_target(bool add_line_end) {
  const int out = ::open(target_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (out < 0) {
    fail(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(out, &st) != 0) {
    fail(errno);
    ::close(out);
    return false;
  }
  bool ok = !add_line_end || write_all(out, "\r\n", 2);
  off_t from = 0;
  while (ok) {
    const ssize_t n = ::pread(fd_, buffer_.get(), capacity, from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = write_all(out, buffer_.get(), static_cast<std::size_t>(n));
    from += n;
  }
  // Appended records count as written once they are on the disk.
  ok = ok && ::fsync(out) == 0;
  if (!ok) {
    fail(errno);
    // Back to what it held: the records are all there or none is.
    if (::ftruncate(out, st.st_size) == 0) ::fsync(out);
  }
  ::close(out);
  return ok;
}

}  // namespace dbtool
