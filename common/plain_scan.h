// The fast part of the prefix search: plain records taken straight from the read buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "common/dos_text.h"
#include "common/prefix_db.h"

namespace common {

// Eight bytes of a buffer as one word, whatever their alignment.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Not zero when some byte of the word is below 0x20 (CR, LF, Ctrl-Z and NUL all are).
inline std::uint64_t control_bits(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  return (v - ones * 0x20) & ~v & highs;
}

// True when one of the 27 bytes of the record standing at p may be a control byte: words at 0, 8,
// 16 and 19 cover them, looked at together with one branch. Most records have none, so this quick
// look spares a byte-by-byte one.
inline bool record_has_control(const char* p) {
  return (control_bits(load8(p)) | control_bits(load8(p + 8)) | control_bits(load8(p + 16)) |
          control_bits(load8(p + 19))) != 0;
}

// The length on disk of the plain record at p, given `avail` bytes there: 29 with CR LF, 28 with a
// bare LF (a file made on Unix reads the same way), 0 when it is not plain. A plain record is 27
// bytes free of CR, LF and Ctrl-Z and its line end: read_record reads it exactly as its fixed
// columns, so a bulk reader may take it straight from the buffer.
inline std::size_t plain_record_length(const char* p, std::size_t avail) {
  std::size_t length;
  if (avail > record_width && p[record_width] == '\n')
    length = record_width + 1;
  else if (avail >= record_width + 2 && p[record_width] == '\r' && p[record_width + 1] == '\n')
    length = record_width + 2;
  else
    return 0;
  if (!record_has_control(p)) return length;
  for (int i = 0; i < record_width; ++i)
    if (p[i] == '\r' || p[i] == '\n' || p[i] == ctrl_z) return 0;
  return length;
}

// The fields of the plain record at p, as read_record leaves them.
inline void plain_record_fields(const char* p, PrefixRecord& record) {
  std::memcpy(record.locale.data(), p, locale_width);
  record.locale[locale_width] = '\0';
  std::memcpy(record.prefix.data(), p + locale_width, prefix_width);
  record.prefix[prefix_width] = '\0';
  record.band[0] = p[locale_width + prefix_width];
  record.band[1] = '\0';
}

// Hands every record of `in` to `each` in turn, in `record`, one record reused as read_record reuses
// it (a short line keeps the fields it does not reach): the plain ones straight from the buffer,
// whatever is not plain the careful way. The records are exactly those a loop of read_record reads.
template <typename Each>
void for_each_record(DosTextIn& in, PrefixRecord& record, Each each) {
  while (in.fill_raw(record_width + 2)) {
    const std::span<const char> raw = in.raw();
    const char* const begin = raw.data();
    const char* p = begin;
    while (std::size_t length = plain_record_length(p, raw.size() - static_cast<std::size_t>(p - begin))) {
      plain_record_fields(p, record);
      each(record);
      p += length;
    }
    in.take_raw(static_cast<std::size_t>(p - begin));
    if (p != begin) continue;
    if (!read_record(in, record)) return;
    each(record);
  }
}

// A block of plain CR LF records as the search checks them at once: 64 records, 1856 bytes.
constexpr std::size_t plain_block_records = 64;
constexpr std::size_t plain_block_bytes = plain_block_records * (record_width + 2);

// What one look at a block finds: whether its 64 records are plain CR LF ones whose 27 bytes are
// all 0x20 or more, and whether one of them holds the key.
enum class PlainBlock { not_plain, plain, holds_key };

// A way of looking at the block standing at p for `key` (a prefix's three bytes as a
// little-endian word, its fourth byte 0).
using BlockScan = PlainBlock (*)(const char* p, std::uint32_t key);
struct BlockScanWay {
  std::string_view name;
  BlockScan scan;
};

// Every way of looking at a block that this build has and the processor it runs on can run: the
// portable one first, the one the search uses last. Tests hold each to the portable one's answers.
std::vector<BlockScanWay> block_scan_ways();

// True when the block standing at p holds 64 plain CR LF records whose 27 bytes are all 0x20 or more
// (a record with another control byte is plain too, but is left to the record-by-record look): one
// pass of the processor's widest vectors.
bool plain_block(const char* p);

// The prefix field compared as a whole NUL-terminated string, as read_record leaves it.
bool prefix_equals(const char* field, std::string_view prefix);

// Goes through the plain records standing in the buffer (27 bytes free of CR, LF and Ctrl-Z and
// a CR LF or bare LF, which read_record would read as their fixed columns). Gives true when one
// holds the prefix (it is then in `record`); otherwise every plain record is taken, the last of
// them left in `record`, and `taken` tells whether there were any. Whatever is not plain is left
// for read_record.
bool scan_plain_records(DosTextIn& in, std::string_view prefix, PrefixRecord& record, bool& taken);

}  // namespace common
