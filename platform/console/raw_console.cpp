// The raw console: bytes from the input descriptor made keys, text written out before each wait.
#include "platform/console/raw_console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "kit/cp437.h"
#include "platform/console/text_encoding.h"
#include "platform/tty/input.h"

namespace console {

RawConsole::RawConsole(int in_fd, int out_fd) : RawConsole(in_fd, out_fd, locale_is_utf8()) {}

RawConsole::RawConsole(int in_fd, int out_fd, bool utf8)
    : out_fd_(out_fd), utf8_(utf8), on_terminal_(isatty(in_fd) != 0), raw_(in_fd), source_(in_fd, *this) {
  decoder_.utf8 = utf8;
}

RawConsole::~RawConsole() {
  if (line_open_) put("\n");
  flush_output();
}

int RawConsole::read_key() {
  if (on_terminal_) return decoder_.next_key(source_);
  // Off a terminal a line feed is Enter too, as scripts write lines; CR LF is one Enter.
  for (;;) {
    const int b = source_.next(std::nullopt);
    const bool after_cr = after_cr_;
    after_cr_ = b == '\r';
    if (b < 0) return -1;
    if (b != '\n') return b;
    if (!after_cr) return '\r';
  }
}

void RawConsole::write(std::string_view text) {
  put(terminal_text(text, utf8_));
}

void RawConsole::write_data(std::string_view text) {
  put(terminal_text(text, utf8_, true));
}

std::string RawConsole::file_name(std::string_view typed) {
  if (!on_terminal_ || !utf8_) return std::string(typed);
  std::string name;
  for (unsigned char c : typed) {
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else {
      kit::append_utf8(name, kit::cp437_unicode[c]);
    }
  }
  return name;
}

void RawConsole::put(std::string_view bytes) {
  if (bytes.empty()) return;
  line_open_ = bytes.back() != '\n';
  pending_out_ += bytes;
  if (pending_out_.size() >= output_buffer) flush_output();
}

void RawConsole::flush_output() {
  std::string_view rest = pending_out_;
  while (!rest.empty()) {
    ssize_t n = ::write(out_fd_, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_fd_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      break;  // the terminal is gone: nothing to show it on
    }
  }
  pending_out_.clear();
}

int RawConsole::FdSource::next(std::optional<milliseconds> wait) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + wait.value_or(milliseconds(0));
  const tty::InputSource input{fd_, console_.raw_.wake_fd()};
  while (next_ == size_) {
    if (ended_) return ended;
    console_.raw_.service();  // Ctrl-Z stops here, where the console waits
    std::optional<milliseconds> left;
    if (wait) left = std::max(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()), milliseconds(0));
    tty::Got got = input.read(buffer_, milliseconds(0));
    if (got.what == tty::Input::quiet && left != milliseconds(0)) {
      // Nothing is there yet: what was written must be seen before the wait.
      console_.flush_output();
      got = input.read(buffer_, left);
    }
    if (got.what == tty::Input::quiet) return no_byte;
    if (got.what == tty::Input::ended) ended_ = true;
    if (got.what == tty::Input::bytes) {
      size_ = got.size;
      next_ = 0;
    }
  }
  return static_cast<unsigned char>(buffer_[next_++]);
}

}  // namespace console
