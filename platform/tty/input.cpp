// One poll over the input and the wake pipe, then one read.
#include "platform/tty/input.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tty {

bool in_background(int fd) {
  const pid_t owner = tcgetpgrp(fd);
  return owner > 0 && owner != getpgrp();
}

Got InputSource::read(std::span<char> into, std::optional<std::chrono::milliseconds> wait) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  const int timeout = wait ? static_cast<int>(std::clamp<long long>(wait->count(), 0, 60000)) : -1;
  const int r = ::poll(fds, 2, timeout);
  if (r == 0) return {Input::quiet};
  // A signal goes first and the bytes wait: after Ctrl-Z the shell may have taken the terminal
  // already, and a read from the background would stop the program (SIGTTIN) before it has given
  // the terminal back. A handler that ran as poll returned is looked for once more.
  if (r < 0 || fds[0].revents == 0 || fds[1].revents != 0) return {Input::woken};
  pollfd wake{wake_fd, POLLIN, 0};
  if (wake_fd >= 0 && ::poll(&wake, 1, 0) > 0) return {Input::woken};
  // Held, SIGTTIN cannot stop the program in the read itself, half-way through its Ctrl-Z: a read
  // from the background fails instead, and the caller sees to the stop.
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGTTIN);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  const ssize_t n = ::read(fd, into.data(), into.size());
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (n > 0) return {Input::bytes, static_cast<std::size_t>(n)};
  if (n < 0 && (error == EINTR || error == EAGAIN)) return {Input::bytes, 0};
  if (n < 0 && error == EIO && in_background(fd)) return {Input::background};
  return {Input::ended};
}

}  // namespace tty
