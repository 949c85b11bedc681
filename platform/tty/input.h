// The bytes a program reads from its tty, or from whatever its standard input is, with a limit on the wait.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

namespace tty {

enum class Input {
  bytes,  // the descriptor was read: `size` bytes (none when it had nothing after all)
  quiet,  // the wait passed without a byte
  woken,  // a signal came (the wake pipe is readable, or the wait was interrupted)
  ended,  // end of file, or a terminal that hung up (EIO): nothing more will come
  // The terminal is another job's now (the shell took it back after Ctrl-Z, or the program was put
  // in the background): nothing was read, and the program has not been stopped for it.
  background,
};

struct Got {
  Input what = Input::quiet;
  std::size_t size = 0;
};

// The terminal on `fd` belongs to another process group than this program's.
bool in_background(int fd);

struct InputSource {
  int fd = -1;       // blocking or not: it is read only once poll has found it readable
  int wake_fd = -1;  // the signal handling's self-pipe, or -1

  // Waits at most `wait` (nullopt: as long as it takes) for bytes on `fd` or a signal, then reads
  // once into `into`. When a signal came, nothing is read: the bytes wait for the next call, once
  // the signal has been seen to.
  Got read(std::span<char> into, std::optional<std::chrono::milliseconds> wait) const;
};

}  // namespace tty
