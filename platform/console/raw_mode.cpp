// Raw mode for the console's life, with the tty layer's signal handling around it.
#include "platform/console/raw_mode.h"

#include <termios.h>
#include <unistd.h>

#include "platform/tty/raw_mode.h"
#include "platform/tty/signals.h"

namespace console {

namespace {

namespace signals = tty::signals;

int tty_fd = -1;
termios saved_modes{};
termios raw_modes{};

}  // namespace

RawMode::RawMode(int fd) {
  if (tty_fd >= 0 || !isatty(fd) || tcgetattr(fd, &saved_modes) != 0) return;
  raw_modes = tty::raw_modes(saved_modes, {.plain_line_input = true});
  // Ctrl-C and its kin end a tool at once: what it has written is whole, and it has nothing to save.
  if (!signals::install(fd, saved_modes, {.ask_to_end = false, .ignore_sigpipe = false})) return;
  tty_fd = fd;
  if (tcsetattr(fd, TCSANOW, &raw_modes) != 0) return;
  active_ = true;
}

RawMode::~RawMode() {
  if (tty_fd < 0) return;
  tcsetattr(tty_fd, TCSADRAIN, &saved_modes);
  signals::uninstall();
  tty_fd = -1;
}

int RawMode::wake_fd() const {
  return active_ ? signals::wake_fd() : -1;
}

void RawMode::service() {
  if (!active_) return;
  signals::drain();
  if (signals::take_stop()) {
    tcsetattr(tty_fd, TCSANOW, &saved_modes);
    signals::stop_self();  // until continued
    tcsetattr(tty_fd, TCSANOW, &raw_modes);
  }
  if (signals::take_continue()) tcsetattr(tty_fd, TCSANOW, &raw_modes);
}

}  // namespace console
