// Whole writes, directory syncs and the writers' advisory lock.
#include "common/file_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

namespace common {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

std::string directory_of(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string base_name_of(const std::string& name) {
  return name.substr(name.find_last_of('/') + 1);
}

std::string name_of_open_file(int fd) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, PATH_MAX> buffer{};
  const ssize_t n = ::readlink(proc.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

namespace {

// Whether the link or file `link` describes, standing in the directory `dir`, is another user's in
// a directory open to all with the sticky bit (where the directory's owner's still count).
bool planted(const std::string& dir, const struct stat& link) {
  struct stat d {};
  return ::stat(dir.c_str(), &d) == 0 && (d.st_mode & S_ISVTX) != 0 && (d.st_mode & S_IWOTH) != 0 &&
         link.st_uid != ::geteuid() && link.st_uid != d.st_uid;
}

// Puts the parts of `path` on `rest`, the first last, so that the walk takes it next.
void push_parts(std::vector<std::string>& rest, std::string_view path) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, slash - at);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    at = slash + 1;
  }
  rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

}  // namespace

bool planted_in_open_directory(const std::string& name, const struct stat& st) {
  return planted(directory_of(name), st);
}

std::string follow_links(const std::string& name) {
  // `walked` holds no link, so the kernel reads its ".." parts as the walk does.
  std::string walked = name.starts_with('/') ? "/" : "";
  std::vector<std::string> rest;
  push_parts(rest, name);
  auto joined = [](const std::string& dir, const std::string& part) {
    return dir.empty() ? part : dir.ends_with('/') ? dir + part : dir + "/" + part;
  };
  for (int hops = 0; !rest.empty();) {
    const std::string next = joined(walked, rest.back());
    rest.pop_back();
    struct stat link {};
    if (::lstat(next.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      walked = next;
      continue;  // what is not there yet is made, or refused, by the open
    }
    if (planted(walked.empty() ? "." : walked, link)) return {};
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink(next.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0 || ++hops > 40) return name;  // a loop: opening it fails as it should
    const std::string_view to(buffer.data(), static_cast<std::size_t>(n));
    if (to.starts_with('/')) walked = "/";
    push_parts(rest, to);
  }
  return walked.empty() ? "." : walked;
}

int open_locked(const std::string& name, int flags, mode_t mode, Locked& locked,
                std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) {
      locked = Locked::failed;
      return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The lock holds the file that was open; a run before this one may have put another in its
      // place before it let go, and that one is what the name means now.
      struct stat held {
      }, named{};
      if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        locked = Locked::yes;
        return fd;
      }
      ::close(fd);
      continue;
    }
    const int error = errno;
    // A file system without locks (some network ones): nobody's lock to wait for.
    if (error == ENOLCK || error == EOPNOTSUPP) {
      locked = Locked::yes;
      return fd;
    }
    ::close(fd);
    if (error != EWOULDBLOCK) {
      errno = error;
      locked = Locked::failed;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      locked = Locked::busy;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace common
