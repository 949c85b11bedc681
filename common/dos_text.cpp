// DOS text files: the buffered CR-dropping, Ctrl-Z-ending reader and the CR LF writer.
#include "common/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace common {

namespace {

// Opens without blocking (a FIFO with no peer would hang the program), keeps the descriptor only
// when fstat on it shows a file type we accept, then makes it blocking again for the stream. On a
// regular file the flag changes nothing (its reads and writes block all the same), so it is left
// there: two calls fewer on every open of a database.
std::FILE* open_checked(const std::filesystem::path& path, int flags, const char* mode,
                        bool (*accept)(mode_t)) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !accept(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode))
    if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, mode);
  if (f == nullptr) ::close(fd);
  return f;
}

bool readable_type(mode_t m) {
  return S_ISREG(m);
}
// A database is written to a regular file; a character device (/dev/null, a terminal) takes it too.
bool writable_type(mode_t m) {
  return S_ISREG(m) || S_ISCHR(m);
}

}  // namespace

std::optional<DosTextIn> DosTextIn::open(const std::filesystem::path& path) {
  std::FILE* f = open_checked(path, O_RDONLY, "rb", readable_type);
  if (f == nullptr) return std::nullopt;
  return DosTextIn(FilePtr(f));
}

DosTextIn::DosTextIn(FilePtr file)
    : file_(std::move(file)), buffer_(static_cast<char*>(std::aligned_alloc(64, buffer_size))) {
  if (!buffer_) throw std::bad_alloc();
  // Our own buffer does the buffering; a second one in stdio would only copy every byte twice.
  if (file_) std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  if (!file_) ended_ = true;
}

void DosTextIn::fail() {
  failed_ = true;
  error_ = errno != 0 ? errno : EIO;  // a stream that does not say why failed all the same
}

bool DosTextIn::refill() {
  if (ended_ || failed_) return false;
  pos_ = 0;
  errno = 0;
  end_ = std::fread(buffer_.get(), 1, buffer_size, file_.get());
  if (end_ == 0) {
    if (std::ferror(file_.get())) fail();
    ended_ = true;
    return false;
  }
  return true;
}

bool DosTextIn::fill_raw(std::size_t want) {
  if (want > buffer_size) want = buffer_size;
  if (end_ - pos_ >= want) return true;
  if (ended_ || failed_) return end_ > pos_;
  // The kept bytes go just before a 64-byte boundary where the room allows, so the read that
  // follows fills whole cache lines: the kernel copies into an unaligned place markedly slower.
  std::size_t kept = end_ - pos_;
  const std::size_t line = kept % 64;
  const std::size_t start = line == 0 || buffer_size - want < 64 ? 0 : 64 - line;
  std::memmove(buffer_.get() + start, buffer_.get() + pos_, kept);
  pos_ = start;
  end_ = start + kept;
  while (end_ - pos_ < want) {
    const std::size_t held = end_ - pos_;
    const std::size_t ask = (buffer_size - pos_) / want * want - held;
    errno = 0;
    std::size_t n = std::fread(buffer_.get() + end_, 1, ask, file_.get());
    if (n == 0) {
      // Keep what was buffered: the reader still hands it out before reporting the end.
      if (std::ferror(file_.get())) fail();
      ended_ = true;
      break;
    }
    end_ += n;
  }
  return end_ > pos_;
}

DosTextOut::DosTextOut(FilePtr file) : file_(std::move(file)) {
  // Unbuffered: each write goes to the file in one piece, so a record is never cut between
  // two pieces of a stream buffer when the program is killed.
  // (A stream without a descriptor, such as a memory stream, cannot be unbuffered: it stays as it is.)
  if (file_ && ::fileno(file_.get()) >= 0) std::setvbuf(file_.get(), nullptr, _IONBF, 0);
}

std::optional<DosTextOut> DosTextOut::open(const std::filesystem::path& path, Mode mode) {
  const int flags = O_WRONLY | O_CREAT | (mode == Mode::append ? O_APPEND : O_TRUNC);
  std::FILE* f = open_checked(path, flags, mode == Mode::append ? "ab" : "wb", writable_type);
  if (f == nullptr) return std::nullopt;
  return DosTextOut(FilePtr(f));
}

bool DosTextOut::write(std::string_view text) {
  if (!file_ || failed_) return false;
  std::string disk;
  disk.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') disk += '\r';
    disk += c;
  }
  if (std::fwrite(disk.data(), 1, disk.size(), file_.get()) != disk.size()) failed_ = true;
  return !failed_;
}

bool DosTextOut::flush() {
  if (!file_) return !failed_;
  if (std::fflush(file_.get()) != 0) failed_ = true;
  return !failed_;
}

bool DosTextOut::close() {
  if (!file_) return !failed_;
  bool ok = std::fflush(file_.get()) == 0;
  ok = std::fclose(file_.release()) == 0 && ok;
  if (!ok) failed_ = true;
  return !failed_;
}

}  // namespace common
