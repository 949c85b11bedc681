// Files for tests: scratch directories removed at the end, whole files read and written, and prefix
// records as they stand on disk.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace test {

// Every byte of the file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the bytes exactly as given, making the directories on the way.
inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// One record as it stands on disk: the locality padded (or cut) to 23, the prefix, the band, CR LF.
inline std::string disk_record(std::string_view locale, std::string_view prefix, char band) {
  std::string line(locale.substr(0, 23));
  line.resize(23, ' ');
  return line.append(prefix) + band + "\r\n";
}

// A fresh directory under the system's temporary directory, removed with all it holds at the end.
// `everyone` opens it to every user, for a test that runs a program as another one; it is sticky,
// as /tmp is, so that the files of the user running the tests are still trusted in it.
class ScratchDir {
 public:
  enum Access { owner_only, everyone };

  explicit ScratchDir(Access access = owner_only) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarivon-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (access == everyone)
      std::filesystem::permissions(path_, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);  // a test may have locked it
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  void write(const std::filesystem::path& name, std::string_view bytes) const {
    write_file(path_ / name, bytes);
  }
  std::string read(const std::filesystem::path& name) const { return read_file(path_ / name); }

 private:
  std::filesystem::path path_;
};

// A scratch directory that is the working directory while it lives. The working directory and PATH
// come back as they were at the end, so a test may point PATH anywhere.
class WorkDir : public ScratchDir {
 public:
  explicit WorkDir(Access access = owner_only)
      : ScratchDir(access), previous_(std::filesystem::current_path()) {
    if (const char* p = getenv("PATH")) saved_path_ = p;
    std::filesystem::current_path(path());
  }
  ~WorkDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    if (saved_path_)
      setenv("PATH", saved_path_->c_str(), 1);
    else
      unsetenv("PATH");
  }

 private:
  std::filesystem::path previous_;
  std::optional<std::string> saved_path_;
};

}  // namespace test
