// A scratch directory for a fuzz target's files, in memory where the machine has /dev/shm, removed
// when the target exits normally.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

inline std::string make_scratch_dir(const std::string& name) {
  static std::vector<std::string> made;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string dir = std::string(base) + "/" + name + "-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) std::abort();
  if (made.empty())
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& d : made) std::filesystem::remove_all(d, ignored);
    });
  made.push_back(dir);
  return dir;
}

}  // namespace fuzz
