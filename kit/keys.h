// PC BIOS key codes: scan code in the high byte, character in the low byte.
#pragma once

#include <cstdint>

namespace kit {

using Key = std::uint16_t;

namespace keys {
constexpr Key esc = 0x011B;
constexpr Key enter = 0x1C0D;
constexpr Key ctrl_enter = 0x1C0A;
constexpr Key backspace = 0x0E08;
constexpr Key tab = 0x0F09;
constexpr Key shift_tab = 0x0F00;
constexpr Key f1 = 0x3B00;
constexpr Key f2 = 0x3C00;
constexpr Key f3 = 0x3D00;
constexpr Key f4 = 0x3E00;
constexpr Key f5 = 0x3F00;
constexpr Key f6 = 0x4000;
constexpr Key f7 = 0x4100;
constexpr Key f8 = 0x4200;
constexpr Key f9 = 0x4300;
constexpr Key f10 = 0x4400;
constexpr Key f11 = 0x8500;
constexpr Key f12 = 0x8600;
constexpr Key up = 0x4800;
constexpr Key down = 0x5000;
constexpr Key left = 0x4B00;
constexpr Key right = 0x4D00;
constexpr Key home = 0x4700;
constexpr Key end = 0x4F00;
constexpr Key pgup = 0x4900;
constexpr Key pgdn = 0x5100;
constexpr Key ins = 0x5200;
constexpr Key del = 0x5300;
constexpr Key ctrl_home = 0x7700;
constexpr Key ctrl_end = 0x7500;
}  // namespace keys

// The character byte of a key; 0 for keys that carry none (function and cursor keys).
constexpr std::uint8_t key_char(Key k) {
  return static_cast<std::uint8_t>(k & 0xFF);
}

// A printable key as the BIOS would deliver it; nothing depends on its scan byte.
constexpr Key char_key(unsigned char c) {
  return c;
}

}  // namespace kit
