// NumLock on the Linux console; other terminals have no keyboard flags a program may set.
#pragma once

namespace terminal {

// The console's flag byte (KDGKBLED: lock flags low, their defaults high) with only NumLock changed.
constexpr unsigned char with_numlock(unsigned char flags, bool on) {
  constexpr unsigned char num = 0x02;  // LED_NUM
  return static_cast<unsigned char>(on ? flags | num : flags & ~num);
}

// True when `fd` is a Linux console and its NumLock flag was set; elsewhere false and nothing happens.
bool set_console_numlock(int fd, bool on);

}  // namespace terminal
