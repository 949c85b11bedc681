// KDGKBLED / KDSKBLED on the console's file descriptor.
#include "platform/terminal/numlock.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

static_assert(terminal::with_numlock(0, true) == LED_NUM);

namespace terminal {

bool set_console_numlock(int fd, bool on) {
  char flags = 0;
  if (ioctl(fd, KDGKBLED, &flags) != 0) return false;
  unsigned long wanted = with_numlock(static_cast<unsigned char>(flags), on);
  return ioctl(fd, KDSKBLED, wanted) == 0;
}

}  // namespace terminal
