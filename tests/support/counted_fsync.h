// fsync as the program under test calls it, counted and made to fail when a test asks. Include it
// in one source file of a test program: it replaces the C library's fsync for that program.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace test {

inline int fsync_calls = 0;       // since the test last set it to 0
inline bool fsync_fails = false;  // true: every call fails with EIO and syncs nothing

}  // namespace test

extern "C" int fsync(int fd) {
  ++test::fsync_calls;
  if (test::fsync_fails) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
