// DOS text files: a reader that drops CR and stops at Ctrl-Z, a writer that turns LF into CR LF.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace common {

constexpr char ctrl_z = 0x1A;  // the end of the data in a DOS text file

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct FreeBytes {
  void operator()(char* p) const { std::free(p); }
};

// Reads through a buffer of its own, so a byte costs no library call and a whole file goes by in
// one buffered pass; bulk readers may look at the raw buffered bytes (see raw()).
class DosTextIn {
 public:
  static constexpr std::size_t buffer_size = 256 * 1024;

  // Opens a regular file for reading; nothing for a directory, a device or a FIFO (which could
  // block forever), or a file that cannot be opened.
  static std::optional<DosTextIn> open(const std::filesystem::path& path);
  explicit DosTextIn(FilePtr file);

  // The next byte 0..255, CR bytes dropped; -1 at the end, at Ctrl-Z or on an error, and from
  // then on.
  int get() {
    for (;;) {
      if (pos_ == end_ && !refill()) return -1;
      unsigned char c = static_cast<unsigned char>(buffer_[pos_]);
      if (c == '\r') {
        ++pos_;
        continue;
      }
      if (c == static_cast<unsigned char>(ctrl_z)) {
        ended_ = true;
        pos_ = end_;
        return -1;
      }
      ++pos_;
      return c;
    }
  }
  bool failed() const { return failed_; }
  int error() const { return error_; }  // the errno of the read that failed; 0 when none did

  // Raw bytes buffered and not yet taken (CR and Ctrl-Z not yet applied), and taking them.
  // fill_raw() tops the buffer up so at least `want` bytes stand there when the file still holds
  // them; false when nothing is left. It reads whole multiples of `want` past the bytes not yet
  // taken where the room allows, so a reader that takes `want` bytes at a time from a buffer that
  // starts on a cache line finds every piece on a cache line again after the next fill.
  std::span<const char> raw() const { return {buffer_.get() + pos_, end_ - pos_}; }
  void take_raw(std::size_t n) { pos_ += n; }
  bool fill_raw(std::size_t want);

 private:
  bool refill();
  void fail();

  FilePtr file_;
  std::unique_ptr<char[], FreeBytes> buffer_;  // on a 64-byte boundary
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  int error_ = 0;
};

class DosTextOut {
 public:
  enum class Mode { truncate, append };
  static std::optional<DosTextOut> open(const std::filesystem::path& path, Mode mode);
  explicit DosTextOut(FilePtr file);

  bool write(std::string_view text);  // LF goes out as CR LF; false once a write has failed
  bool flush();
  bool close();  // flushes and closes; false when either fails (or an earlier write did)
  std::FILE* file() const { return file_.get(); }

 private:
  FilePtr file_;
  bool failed_ = false;
};

}  // namespace common
