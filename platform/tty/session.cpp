// Raw mode by termios.
#include "platform/tty/raw_mode.h"

namespace tty {

termios raw_modes(termios t, RawOptions options) {
  // Input: CR stays CR (Enter) and LF stays LF, no flow control on ^S/^Q, all eight bits.
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  if (options.plain_line_input) t.c_iflag &= ~static_cast<tcflag_t>(INPCK | PARMRK | BRKINT);
  // Local: keys one at a time, no echo, no ^V quoting.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  if (options.signal_keys_always) t.c_lflag |= ISIG;
  if (options.output_as_written) t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace tty
