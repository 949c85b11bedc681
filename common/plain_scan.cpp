// The fast part of the prefix search: plain records taken straight from the read buffer, a block
// of them checked at once.
#include "common/plain_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace common {

namespace {

// A record on disk when nothing about it is unusual: 27 bytes free of CR, LF and Ctrl-Z, then
// CR LF (or a bare LF). Such a record reads exactly as its fixed columns, so the search can take
// it straight from the buffer; anything else goes through read_record.
constexpr std::size_t disk_record_bytes = record_width + 2;



// The length on disk of the plain record at p, given `avail` bytes there: 29 with CR LF, 28 with
// a bare LF (a file made on Unix reads the same way), 0 when it is not plain.
std::size_t plain_length(const char* p, std::size_t avail) {
  std::size_t length;
  if (avail > record_width && p[record_width] == '\n')
    length = record_width + 1;
  else if (avail >= disk_record_bytes && p[record_width] == '\r' && p[record_width + 1] == '\n')
    length = disk_record_bytes;
  else
    return 0;
  if (!record_has_control(p)) return length;
  for (int i = 0; i < record_width; ++i)
    if (p[i] == '\r' || p[i] == '\n' || p[i] == ctrl_z) return 0;
  return length;
}

// The count of bytes below 0x20 in p[0..n), a vector at a time. Built twice where the compiler
// can, the wider form picked at load time on processors that have it.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define WIDER_VECTORS_WHERE_PRESENT [[gnu::target_clones("avx2", "default")]]
#else
#define WIDER_VECTORS_WHERE_PRESENT
#endif
WIDER_VECTORS_WHERE_PRESENT std::size_t count_control_bytes(const char* p, std::size_t n) {
  using bytes32 = unsigned char __attribute__((vector_size(32)));
  std::size_t total = 0;
  std::size_t i = 0;
  while (n - i >= 32) {
    bytes32 counts = {};
    // Each lane counts to at most 255 before it is added up.
    std::size_t stop = i + std::min<std::size_t>((n - i) / 32, 255) * 32;
    for (; i < stop; i += 32) {
      bytes32 x;
      std::memcpy(&x, p + i, 32);
      counts -= reinterpret_cast<bytes32>((x & 0xE0) == 0);
    }
    for (int lane = 0; lane < 32; ++lane) total += counts[lane];
  }
  for (; i < n; ++i) total += static_cast<unsigned char>(p[i]) < 0x20;
  return total;
}

void take_plain_record(const char* p, PrefixRecord& record) {
  std::memcpy(record.locale.data(), p, locale_width);
  record.locale[locale_width] = '\0';
  std::memcpy(record.prefix.data(), p + locale_width, prefix_width);
  record.prefix[prefix_width] = '\0';
  record.band[0] = p[locale_width + prefix_width];
  record.band[1] = '\0';
}

// The prefix as the three bytes of a plain record's prefix field, when it can be one: three
// characters, none of them NUL.
bool is_full_prefix(std::string_view prefix) {
  return prefix.size() == prefix_width && prefix.find('\0') == std::string_view::npos;
}

constexpr std::size_t block_records = 64;

struct BlockScan {
  bool plain;       // every record up to the hit (or the whole block) is plain
  const char* hit;  // the first record holding the prefix, or nullptr
};

// One block of records: one word per record covers bytes 21..28 (two locale bytes, the prefix,
// the band, the line end) and shows both the prefix and the CR LF; a block whose line ends are
// all CR LF and which holds no other byte below 0x20 is all plain.
BlockScan scan_block(const char* p, std::string_view prefix) {
  const char key_bytes[8] = {0, 0, prefix[0], prefix[1], prefix[2], 0, '\r', '\n'};
  const char prefix_mask[8] = {0, 0, '\xff', '\xff', '\xff', 0, 0, 0};
  const char crlf_mask[8] = {0, 0, 0, 0, 0, 0, '\xff', '\xff'};
  const std::uint64_t key = load8(key_bytes);
  const std::uint64_t prefix_bits = load8(prefix_mask);
  const std::uint64_t crlf_bits = load8(crlf_mask);
  constexpr std::size_t step = 8;  // records to a step, one branch for them all

  std::uint64_t bad_ends = 0;
  const char* hit = nullptr;
  std::size_t upto = block_records;
  for (std::size_t r = 0; r < block_records; r += step) {
    bool any = false;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < step; ++j) {
      std::uint64_t t = load8(p + (r + j) * disk_record_bytes + record_width - 6) ^ key;
      bad_ends |= t & crlf_bits;
      any |= (t & prefix_bits) == 0;
    }
    if (bad_ends != 0) return {false, nullptr};  // a line end out of place: stop looking here
    if (any) {
      for (std::size_t j = 0; hit == nullptr; ++j)
        if (((load8(p + (r + j) * disk_record_bytes + record_width - 6) ^ key) & prefix_bits) == 0)
          hit = p + (r + j) * disk_record_bytes;
      upto = r + step;
      break;
    }
  }
  bool plain = bad_ends == 0 && count_control_bytes(p, upto * disk_record_bytes) == 2 * upto;
  return {plain, plain ? hit : nullptr};
}

}  // namespace

bool scan_plain_records(DosTextIn& in, std::string_view prefix, PrefixRecord& record, bool& taken) {
  taken = false;
  if (!in.fill_raw(disk_record_bytes)) return false;
  std::span<const char> raw = in.raw();
  const char* const begin = raw.data();
  const char* p = begin;
  const char* last = nullptr;
  const char* const end = begin + raw.size();
  auto left = [&] { return static_cast<std::size_t>(end - p); };
  auto found_at = [&](const char* rec, std::size_t length) {
    take_plain_record(rec, record);
    in.take_raw(static_cast<std::size_t>(rec - begin) + length);
    return true;
  };
  const bool full = is_full_prefix(prefix);

  // Whole blocks first, while they are plain; the records of the last part block go one by one.
  // Blocks are not tried where the next record is no plain CR LF one (a file with bare LF ends).
  if (full && plain_length(p, left()) == disk_record_bytes) {
    while (left() >= block_records * disk_record_bytes) {
      BlockScan scan = scan_block(p, prefix);
      if (!scan.plain) break;
      if (scan.hit != nullptr) return found_at(scan.hit, disk_record_bytes);
      last = p + (block_records - 1) * disk_record_bytes;
      p += block_records * disk_record_bytes;
    }
  }
  // Then record by record up to the first that is not plain.
  while (std::size_t length = plain_length(p, left())) {
    bool equal = full ? std::memcmp(p + locale_width, prefix.data(), prefix_width) == 0
                      : prefix_equals(p + locale_width, prefix);
    if (equal) return found_at(p, length);
    last = p;
    p += length;
  }
  if (last != nullptr) {
    take_plain_record(last, record);
    taken = true;
  }
  in.take_raw(static_cast<std::size_t>(p - begin));
  return false;
}

bool prefix_equals(const char* field, std::string_view prefix) {
  return std::string_view(field, strnlen(field, prefix_width)) == prefix;
}

}  // namespace common
