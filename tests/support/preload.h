/* What the preloaded libraries share: the C library's own function behind the one they replace,
   and open() led through their openat(). */
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>

/* The C library's own function of that name, found once. */
#define REAL(name)                      \
  static __typeof__(&name) real_##name; \
  if (real_##name == NULL) *(void**)(&real_##name) = dlsym(RTLD_NEXT, #name)

/* The mode argument of an open that takes one (it creates a file), else 0. */
#define OPEN_MODE(flags, mode)                                                            \
  mode_t mode = 0;                                                                        \
  do {                                                                                    \
    va_list ap;                                                                           \
    va_start(ap, flags);                                                                  \
    if (((flags)&O_CREAT) || ((flags)&O_TMPFILE) == O_TMPFILE) mode = va_arg(ap, mode_t); \
    va_end(ap);                                                                           \
  } while (0)

/* open(), open64() and openat64() as the library's openat(), so that one function sees every open. */
#define OPEN_THROUGH_OPENAT                                                    \
  int open(const char* name, int flags, ...) {                                 \
    OPEN_MODE(flags, mode);                                                    \
    return openat(AT_FDCWD, name, flags, mode);                                \
  }                                                                            \
  int open64(const char* name, int flags, ...) __attribute__((alias("open"))); \
  int openat64(int dir, const char* name, int flags, ...) __attribute__((alias("openat")))
