// The reverse of the CP437 table and UTF-8 encoding.
#include "kit/cp437.h"

#include <algorithm>
#include <utility>

namespace kit {

namespace {

// Pairs of code point and CP437 byte, built and sorted at compile time so that cp437_from_unicode
// can search by halves.
struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 256> entries{};
  constexpr Reverse() {
    for (int i = 0; i < 256; ++i) entries[static_cast<std::size_t>(i)] = {cp437_unicode[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i)};
    std::sort(entries.begin(), entries.end());
  }
};

constexpr Reverse reverse{};

}  // namespace

int cp437_from_unicode(char32_t code_point) {
  if (code_point == 0) return -1;
  // Pairs compare by code point first, and byte 0 is the least second half, so the search stops at
  // the first entry for this code point if there is one.
  auto it = std::lower_bound(reverse.entries.begin(), reverse.entries.end(), std::pair<char32_t, std::uint8_t>{code_point, 0});
  if (it == reverse.entries.end() || it->first != code_point) return -1;
  return it->second;
}

// Appends one to four bytes by the size of the code point: U+2588 takes the three-byte branch and
// gives E2 96 88.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // The unsigned type keeps bytes from 0x80 up as indexes 128 to 255 instead of negative ones. A
  // NUL comes out as a space.
  for (unsigned char c : cp437) append_utf8(out, c == 0 ? U' ' : cp437_unicode[c]);
  return out;
}

}  // namespace kit
