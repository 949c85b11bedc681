// Test files of the database and configuration tests: a fresh working directory, PATH set for one test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace common_test {

// Makes a fresh directory the working directory and sets PATH; both go back afterwards.
class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()) {
    if (const char* p = getenv("PATH")) saved_path_ = p;
    std::string pattern = (std::filesystem::temp_directory_path() / "common-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
    if (saved_path_)
      setenv("PATH", saved_path_->c_str(), 1);
    else
      unsetenv("PATH");
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes bytes exactly as given (relative names land in the scratch directory).
  static void write(const std::filesystem::path& p, const std::string& bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  std::optional<std::string> saved_path_;
};

// One record as it stands on disk: the locality padded to 23, the prefix, the band, CR LF.
inline std::string disk_record(std::string locale, const std::string& prefix, char band) {
  locale.resize(23, ' ');
  return locale + prefix + band + "\r\n";
}

}  // namespace common_test
