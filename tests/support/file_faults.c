/* Loaded ahead of the C library into a program under test: the faults of disks and file systems
   that a test cannot make otherwise, each chosen by an environment variable.
     TARIVON_FAIL_FSYNC=all          every sync fails with EIO, as a disk that cannot keep the data
     TARIVON_FAIL_FSYNC=directories  only the syncs of directories fail
     TARIVON_NO_TMPFILE=1            no unnamed files (O_TMPFILE), as on network and FUSE file systems
     TARIVON_FAIL_READ_AFTER=N       reads of a file through stdio fail with EIO after N bytes
     TARIVON_PLANT_LINK=NAME:TARGET  just before the first open of NAME (as the program names it),
                                     whatever stands there is replaced by a symbolic link to TARGET
                                     that nobody owns: another user who plants it between the
                                     program's look at the name and its open */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/preload.h"

static int sync_fails(int fd) {
  const char* how = getenv("TARIVON_FAIL_FSYNC");
  if (how == NULL) return 0;
  if (strcmp(how, "directories") != 0) return 1;
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

int fsync(int fd) {
  REAL(fsync);
  if (sync_fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_fsync(fd);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  if (sync_fails(fd)) {
    errno = EIO;
    return -1;
  }
  return real_fdatasync(fd);
}

static int tmpfile_refused(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE && getenv("TARIVON_NO_TMPFILE") != NULL;
}

static void plant_link(const char* name) {
  static int planted = 0;
  const char* how = getenv("TARIVON_PLANT_LINK");
  const char* colon = how != NULL ? strchr(how, ':') : NULL;
  if (planted || colon == NULL || strlen(name) != (size_t)(colon - how) ||
      strncmp(name, how, colon - how) != 0)
    return;
  planted = 1;
  unlink(name);
  if (symlink(colon + 1, name) == 0 && lchown(name, 65534, 65534) != 0) unlink(name);
}

int openat(int dir, const char* name, int flags, ...) {
  REAL(openat);
  OPEN_MODE(flags, mode);
  if (dir == AT_FDCWD) plant_link(name);
  if (tmpfile_refused(flags)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real_openat(dir, name, flags, mode);
}

OPEN_THROUGH_OPENAT;

/* Past the limit the stream's descriptor is swapped for one whose reads fail, so that the stream
   itself meets the error and sets its error flag as a failing disk would make it. */
size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  REAL(fread);
  static long long left = -2;
  if (left == -2) {
    const char* after = getenv("TARIVON_FAIL_READ_AFTER");
    left = after != NULL ? atoll(after) : -1;
  }
  if (left < 0 || size == 0) return real_fread(buffer, size, count, stream);
  if ((long long)(size * count) > left) {
    if (left < (long long)size) {
      const int failing = openat(AT_FDCWD, "/proc/self/mem", O_RDONLY);
      if (failing >= 0) {
        dup2(failing, fileno(stream));
        close(failing);
      }
      left = -1;
      return real_fread(buffer, size, count, stream);
    }
    count = (size_t)left / size;
  }
  const size_t got = real_fread(buffer, size, count, stream);
  left -= (long long)(got * size);
  return got;
}
