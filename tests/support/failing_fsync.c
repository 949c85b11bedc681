/* Loaded ahead of the C library into a program under test: every sync fails as a disk that cannot
   keep the data would make it fail. */
#include <errno.h>

int fsync(int fd) {
  (void)fd;
  errno = EIO;
  return -1;
}

int fdatasync(int fd) {
  (void)fd;
  errno = EIO;
  return -1;
}
