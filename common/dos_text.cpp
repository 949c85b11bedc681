// DOS text files: the buffered CR-dropping, Ctrl-Z-ending reader and the CR LF writer.
#include "common/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace common {

std::optional<DosTextIn> DosTextIn::open(const std::filesystem::path& path) {
  // Non-blocking so that opening a FIFO cannot hang; the file type is checked on the open file
  // itself, so nothing can be swapped in between a check and the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    ::close(fd);
    return std::nullopt;
  }
  return DosTextIn(FilePtr(f));
}

DosTextIn::DosTextIn(FilePtr file)
    : file_(std::move(file)), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {
  // Our own buffer does the buffering; a second one in stdio would only copy every byte twice.
  if (file_) std::setvbuf(file_.get(), nullptr, _IONBF, 0);
  if (!file_) ended_ = true;
}

bool DosTextIn::refill() {
  if (ended_ || failed_) return false;
  pos_ = 0;
  end_ = std::fread(buffer_.get(), 1, buffer_size, file_.get());
  if (end_ == 0) {
    if (std::ferror(file_.get())) failed_ = true;
    ended_ = true;
    return false;
  }
  return true;
}

bool DosTextIn::fill_raw(std::size_t want) {
  if (want > buffer_size) want = buffer_size;
  if (end_ - pos_ >= want) return true;
  if (ended_ || failed_) return end_ > pos_;
  std::size_t kept = end_ - pos_;
  std::memmove(buffer_.get(), buffer_.get() + pos_, kept);
  pos_ = 0;
  end_ = kept;
  while (end_ < want) {
    std::size_t n = std::fread(buffer_.get() + end_, 1, buffer_size - end_, file_.get());
    if (n == 0) {
      // Keep what was buffered: the reader still hands it out before reporting the end.
      if (std::ferror(file_.get())) failed_ = true;
      break;
    }
    end_ += n;
  }
  return end_ > pos_;
}

DosTextOut::DosTextOut(FilePtr file) : file_(std::move(file)) {}

std::optional<DosTextOut> DosTextOut::open(const std::filesystem::path& path, Mode mode) {
  std::FILE* f = std::fopen(path.c_str(), mode == Mode::append ? "ab" : "wb");
  if (f == nullptr) return std::nullopt;
  return DosTextOut(FilePtr(f));
}

bool DosTextOut::write(std::string_view text) {
  if (!file_ || failed_) return false;
  while (!text.empty()) {
    std::size_t lf = text.find('\n');
    std::string_view part = text.substr(0, lf);
    if (!part.empty() && std::fwrite(part.data(), 1, part.size(), file_.get()) != part.size()) {
      failed_ = true;
      return false;
    }
    if (lf == std::string_view::npos) break;
    if (std::fwrite("\r\n", 1, 2, file_.get()) != 2) {
      failed_ = true;
      return false;
    }
    text.remove_prefix(lf + 1);
  }
  return true;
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
