// The fast part of the prefix search: plain records taken straight from the read buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/dos_text.h"
#include "common/prefix_db.h"

namespace common {

// Eight bytes of a buffer as one word, whatever their alignment.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// True when some byte of the word is below 0x20 (CR, LF, Ctrl-Z and NUL all are).
inline bool word_has_control(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  return ((v - ones * 0x20) & ~v & highs) != 0;
}

// True when one of the 27 bytes of the record standing at p may be a control byte: words at 0, 8,
// 16 and 19 cover them. Most records have none, so this quick look spares a byte-by-byte one.
inline bool record_has_control(const char* p) {
  return word_has_control(load8(p)) || word_has_control(load8(p + 8)) || word_has_control(load8(p + 16)) ||
         word_has_control(load8(p + 19));
}

// The prefix field compared as a whole NUL-terminated string, as read_record leaves it.
bool prefix_equals(const char* field, std::string_view prefix);

// Goes through the plain records standing in the buffer (27 bytes free of CR, LF and Ctrl-Z and
// a CR LF or bare LF, which read_record would read as their fixed columns). Gives true when one
// holds the prefix (it is then in `record`); otherwise every plain record is taken, the last of
// them left in `record`, and `taken` tells whether there were any. Whatever is not plain is left
// for read_record.
bool scan_plain_records(DosTextIn& in, std::string_view prefix, PrefixRecord& record, bool& taken);

}  // namespace common
