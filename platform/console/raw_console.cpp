// The raw console: bytes from the input descriptor made keys, text written out before each wait.
#include "platform/console/raw_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "common/cp437.h"
#include "common/utf8.h"
#include "platform/console/text_encoding.h"
#include "platform/tty/input.h"

namespace console {

RawConsole::RawConsole(int in_fd, int out_fd) : RawConsole(in_fd, out_fd, tty::locale_charset()) {}

RawConsole::RawConsole(int in_fd, int out_fd, const tty::Charset& set) : RawConsole(in_fd, out_fd, set.utf8) {
  if (!set.utf8) charset_ = set;
}

RawConsole::RawConsole(int in_fd, int out_fd, bool utf8)
    : in_fd_(in_fd),
      read_fd_(in_fd),
      out_fd_(out_fd),
      utf8_(utf8),
      on_terminal_(isatty(in_fd) != 0),
      decoder_({.utf8 = utf8, .alt_combinations = true}) {
  // Ctrl-C and its kin end a tool at once: what it has written is whole, and it has nothing to save.
  if (on_terminal_ &&
      session_.begin(in_fd, {.plain_line_input = true}, {.ask_to_end = false, .ignore_sigpipe = false}) ==
          tty::Session::Begun::ok)
    session_.take();
  if (const char* name = on_terminal_ ? ttyname(in_fd) : nullptr) {
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) read_fd_ = fd;
  }
}

RawConsole::~RawConsole() {
  if (line_open_) put("\n");
  flush_output();
  if (read_fd_ != in_fd_) ::close(read_fd_);
}

int RawConsole::read_key() {
  using std::chrono::milliseconds;
  if (on_terminal_) {
    for (;;) {
      const auto now = Clock::now();
      // At the end whatever is left is settled at once: a lone ESC is Esc.
      const auto quiet = ended_ ? tty::esc_wait : std::chrono::duration_cast<milliseconds>(now - last_byte_);
      if (auto key = decoder_.next(quiet)) {
        const int c = kit::key_char(*key);
        if (!charset_ || c < 0x80) return c;
        // A letter of the terminal's set as the CP437 byte the files hold; none: not a key.
        if (const int cp437 = charset_->to_cp437[static_cast<std::size_t>(c)]; cp437 >= 0) return cp437;
        continue;
      }
      if (ended_) return -1;
      std::optional<milliseconds> wait;  // as long as it takes, unless a key has begun
      if (decoder_.pending())
        wait = std::max(std::chrono::ceil<milliseconds>(last_byte_ + tty::esc_wait - now), milliseconds(0));
      if (fill(wait)) {
        decoder_.feed(std::string_view(buffer_.data(), size_));
        next_ = size_;
        last_byte_ = Clock::now();
      }
    }
  }
  // Off a terminal a line feed is Enter too, as scripts write lines; CR LF is one Enter.
  for (;;) {
    while (next_ == size_ && !ended_) fill(std::nullopt);
    if (next_ == size_) return -1;
    const int b = static_cast<unsigned char>(buffer_[next_++]);
    const bool after_cr = after_cr_;
    after_cr_ = b == '\r';
    if (b != '\n') return b;
    if (!after_cr) return '\r';
  }
}

void RawConsole::write(std::string_view text) {
  put(charset_ ? terminal_text(text, *charset_) : terminal_text(text, utf8_));
}

void RawConsole::write_data(std::string_view text) {
  put(charset_ ? terminal_text(text, *charset_, true) : terminal_text(text, utf8_, true));
}

std::string RawConsole::file_name(std::string_view typed) {
  if (!on_terminal_) return std::string(typed);
  if (charset_) {  // typed in the terminal's set, kept as CP437: back to the set
    std::string name;
    for (unsigned char c : typed)
      name += static_cast<char>(c < 0x80 || charset_->from_cp437[c] == 0 ? c : charset_->from_cp437[c]);
    return name;
  }
  if (!utf8_) return std::string(typed);
  std::string name;
  for (unsigned char c : typed) {
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else {
      common::append_utf8(name, common::cp437_glyph(c));
    }
  }
  return name;
}

void RawConsole::service_signals() {
  if (!session_.active()) return;
  tty::signals::drain();
  if (tty::signals::take_stop()) session_.suspend();
  if (tty::signals::take_continue()) session_.take();
}

bool RawConsole::back_in_foreground() {
  service_signals();
  return !tty::in_background(in_fd_) || session_.wait_for_foreground();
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

bool RawConsole::fill(std::optional<std::chrono::milliseconds> wait) {
  using std::chrono::milliseconds;
  const auto deadline = Clock::now() + wait.value_or(milliseconds(0));
  const tty::InputSource input{read_fd_, session_.wake_fd()};
  while (!ended_) {
    service_signals();  // Ctrl-Z stops here, where the console waits
    std::optional<milliseconds> left;
    if (wait) left = std::max(std::chrono::ceil<milliseconds>(deadline - Clock::now()), milliseconds(0));
    tty::Got got = input.read(buffer_, milliseconds(0));
    if (got.what == tty::Input::quiet && left != milliseconds(0)) {
      flush_output();  // nothing is there yet: what was written must be seen before the wait
      got = input.read(buffer_, left);
    }
    if (got.what == tty::Input::quiet) return false;
    if (got.what == tty::Input::background && !back_in_foreground()) got.what = tty::Input::ended;
    if (got.what == tty::Input::ended) ended_ = true;
    if (got.what == tty::Input::bytes && got.size > 0) {
      size_ = got.size;
      next_ = 0;
      return true;
    }
  }
  return false;
}

}  // namespace console
