// DOS text files: a reader that drops CR and stops at Ctrl-Z, a writer that turns LF into CR LF.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace common {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class DosTextIn {
 public:
  // Opens a regular file for reading; nothing for a directory or a file that cannot be opened.
  static std::optional<DosTextIn> open(const std::filesystem::path& path);
  explicit DosTextIn(FilePtr file);

  int get();  // the next byte 0..255, CR bytes dropped; -1 at the end, at Ctrl-Z or on an error
  bool failed() const { return failed_; }

 private:
  FilePtr file_;
  bool ended_ = false;
  bool failed_ = false;
};

class DosTextOut {
 public:
  enum class Mode { truncate, append };
  static std::optional<DosTextOut> open(const std::filesystem::path& path, Mode mode);
  explicit DosTextOut(FilePtr file);

  bool write(std::string_view text);  // LF goes out as CR LF; false once a write has failed
  bool flush();
  bool close();  // flushes and closes; false when either fails
  std::FILE* file() const { return file_.get(); }

 private:
  FilePtr file_;
  bool failed_ = false;
};

}  // namespace common
