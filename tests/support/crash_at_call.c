/* Loaded ahead of the C library into a program under test: counts the calls that change files
   (write, pwrite, writev to a regular file; ftruncate, fsync, fdatasync, rename, renameat,
   renameat2, link, linkat, unlink, unlinkat; open and openat with O_CREAT or O_TRUNC) and ends the
   process with _exit(99), as a crash or a power cut would end it, instead of making the N-th.
     TARIVON_CRASH_AT=N       the call that is not made (none when unset or 0)
     TARIVON_CRASH_COUNT=FILE where the count of a whole run is written when the program ends */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "tests/support/preload.h"

static long calls;

static void counted(void) {
  static long crash_at = -1;
  if (crash_at < 0) {
    const char* at = getenv("TARIVON_CRASH_AT");
    crash_at = at != NULL ? atol(at) : 0;
  }
  if (++calls == crash_at) _exit(99);
}

static int regular(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

__attribute__((destructor)) static void write_count(void) {
  const char* name = getenv("TARIVON_CRASH_COUNT");
  if (name == NULL) return;
  char text[32];
  const int n = snprintf(text, sizeof text, "%ld\n", calls);
  const long fd = syscall(SYS_openat, AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (syscall(SYS_write, fd, text, n) != n) perror("crash_at_call");
  syscall(SYS_close, fd);
}

ssize_t write(int fd, const void* data, size_t size) {
  REAL(write);
  if (regular(fd)) counted();
  return real_write(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t at) {
  REAL(pwrite);
  if (regular(fd)) counted();
  return real_pwrite(fd, data, size, at);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t at) __attribute__((alias("pwrite")));

ssize_t writev(int fd, const struct iovec* v, int n) {
  REAL(writev);
  if (regular(fd)) counted();
  return real_writev(fd, v, n);
}

int ftruncate(int fd, off_t size) {
  REAL(ftruncate);
  counted();
  return real_ftruncate(fd, size);
}
int ftruncate64(int fd, off_t size) __attribute__((alias("ftruncate")));

int fsync(int fd) {
  REAL(fsync);
  counted();
  return real_fsync(fd);
}

int fdatasync(int fd) {
  REAL(fdatasync);
  counted();
  return real_fdatasync(fd);
}

int rename(const char* from, const char* to) {
  REAL(rename);
  counted();
  return real_rename(from, to);
}

int renameat(int fd, const char* from, int to_fd, const char* to) {
  REAL(renameat);
  counted();
  return real_renameat(fd, from, to_fd, to);
}

int renameat2(int fd, const char* from, int to_fd, const char* to, unsigned flags) {
  REAL(renameat2);
  counted();
  return real_renameat2(fd, from, to_fd, to, flags);
}

int link(const char* from, const char* to) {
  REAL(link);
  counted();
  return real_link(from, to);
}

int linkat(int fd, const char* from, int to_fd, const char* to, int flags) {
  REAL(linkat);
  counted();
  return real_linkat(fd, from, to_fd, to, flags);
}

int unlink(const char* name) {
  REAL(unlink);
  counted();
  return real_unlink(name);
}

int unlinkat(int fd, const char* name, int flags) {
  REAL(unlinkat);
  counted();
  return real_unlinkat(fd, name, flags);
}

int openat(int dir, const char* name, int flags, ...) {
  REAL(openat);
  OPEN_MODE(flags, mode);
  if (flags & (O_CREAT | O_TRUNC)) counted();
  return real_openat(dir, name, flags, mode);
}

OPEN_THROUGH_OPENAT;
