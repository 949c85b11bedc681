// The fast part of the prefix search: plain records taken straight from the read buffer, a block
// of them checked at once.
#include "common/plain_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace common {

namespace {

// A plain record with CR LF (see plain_record_length); anything else goes through read_record.
constexpr std::size_t disk_record_bytes = record_width + 2;

inline std::uint32_t load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A block of records checked at once: 64 plain CR LF records are 1856 bytes, 29 vectors of 64
// bytes (58 of 32, 116 of 16), so every line end stands at the same place in every block.
constexpr std::size_t block_records = plain_block_records;
constexpr std::size_t block_bytes = plain_block_bytes;
static_assert(block_bytes % 64 == 0);

// Per byte of a block, a constant that turns it into a value of at least 0x20 exactly when it
// is what a plain record holds there: any byte from 0x20 up inside the 27 bytes of a record
// (other control bytes and NUL are rare there and go the careful way), CR and LF exactly at the
// line end. There x ^ flip is 0xFF for the right byte and less for any other, and the saturating
// subtraction of 0xDF (the flip, 0xF2 or 0xF5, capped at 0xDF) leaves 0x20 or less than 0x20;
// elsewhere the flip is 0 and so is what is subtracted.
struct BlockConstants {
  alignas(64) unsigned char flip[block_bytes];
};

constexpr BlockConstants make_block_constants() {
  BlockConstants c{};
  for (std::size_t i = 0; i < block_bytes; ++i) {
    std::size_t column = i % disk_record_bytes;
    c.flip[i] = column == record_width ? 0xFF ^ '\r' : column == record_width + 1 ? 0xFF ^ '\n' : 0;
  }
  return c;
}

[[maybe_unused]] constexpr BlockConstants block_constants = make_block_constants();

// The first record of a plain block whose prefix field holds the three bytes of `key` (the
// prefix as a little-endian word, its fourth byte 0), or nullptr.
const char* find_in_block(const char* p, std::uint32_t key) {
  for (std::size_t r = 0; r < block_records; ++r) {
    const char* record = p + r * disk_record_bytes;
    // Bytes 23..26 are the prefix and the band, which the shift drops.
    if (((load4(record + locale_width) ^ key) << 8) == 0) return record;
  }
  return nullptr;
}

// The prefix field of record r of a block against `key`: 0 when they are equal.
inline std::uint32_t key_difference(const char* p, std::size_t r, std::uint32_t key) {
  return (load4(p + r * disk_record_bytes + locale_width) ^ key) << 8;
}

#if defined(__x86_64__) && defined(__GNUC__)
// One pass over a block at each width the processor may have (SSE2 is always there): every
// vector turned as above and the least of them kept, and beside it every record's prefix field
// compared with the key, without a branch. The block comes from the level 2 cache after a read,
// so the loads of the vectors are what the pass waits for; the compares are done in that shadow
// instead of in a second pass after it. What is subtracted is worked out from the flip in a
// register rather than loaded from a second table: one load fewer per vector, about a third of
// the pass. The empty asm hides the flip's value, or the compiler would fold the two back into a
// table of its own.
#define BLOCK_SCAN(name, target, vec, loadu, load, xor_, subs, min, set1, any_below_0x20)          \
  target PlainBlock name(const char* p, std::uint32_t key) {                                       \
    constexpr std::size_t vectors = block_bytes / sizeof(vec);                                     \
    vec least = set1(-1);                                                                          \
    const vec cap = set1(static_cast<char>(0xDF));                                                 \
    std::uint32_t nearest = ~std::uint32_t{0};                                                     \
    _Pragma("GCC unroll 128") for (std::size_t s = 0;                                              \
                                   s < (vectors > block_records ? vectors : block_records); ++s) { \
      if (s < vectors) {                                                                           \
        const std::size_t i = s * sizeof(vec);                                                     \
        vec flip = load(reinterpret_cast<const vec*>(block_constants.flip + i));                   \
        __asm__("" : "+v"(flip));                                                                  \
        vec x = xor_(loadu(reinterpret_cast<const vec*>(p + i)), flip);                            \
        least = min(least, subs(x, min(flip, cap)));                                               \
      }                                                                                            \
      if (s < block_records) {                                                                     \
        const std::uint32_t d = key_difference(p, s, key);                                         \
        nearest = d < nearest ? d : nearest;                                                       \
      }                                                                                            \
    }                                                                                              \
    if (any_below_0x20) return PlainBlock::not_plain;                                              \
    return nearest == 0 ? PlainBlock::holds_key : PlainBlock::plain;                               \
  }

BLOCK_SCAN(block_scan_sse2, , __m128i, _mm_loadu_si128, _mm_load_si128, _mm_xor_si128, _mm_subs_epu8,
           _mm_min_epu8, _mm_set1_epi8,
           _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(0x1F)), least)) != 0)
BLOCK_SCAN(block_scan_avx2, __attribute__((target("avx2"))), __m256i, _mm256_loadu_si256, _mm256_load_si256,
           _mm256_xor_si256, _mm256_subs_epu8, _mm256_min_epu8, _mm256_set1_epi8,
           _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(least, _mm256_set1_epi8(0x1F)), least)) !=
               0)
BLOCK_SCAN(block_scan_avx512, __attribute__((target("avx512f,avx512bw"))), __m512i, _mm512_loadu_si512,
           _mm512_load_si512, _mm512_xor_si512, _mm512_subs_epu8, _mm512_min_epu8, _mm512_set1_epi8,
           _mm512_cmplt_epu8_mask(least, _mm512_set1_epi8(0x20)) != 0)
#undef BLOCK_SCAN
#endif

// The same look one record at a time: what any processor runs, and what the others must answer.
PlainBlock block_scan_portable(const char* p, std::uint32_t key) {
  std::uint32_t nearest = ~std::uint32_t{0};
  for (std::size_t r = 0; r < block_records; ++r) {
    const char* record = p + r * disk_record_bytes;
    if (record[record_width] != '\r' || record[record_width + 1] != '\n' || record_has_control(record))
      return PlainBlock::not_plain;
    nearest = std::min(nearest, key_difference(p, r, key));
  }
  return nearest == 0 ? PlainBlock::holds_key : PlainBlock::plain;
}

// Whether the block at p is 64 plain CR LF records, and whether one of them holds the key: the
// widest way the processor has.
PlainBlock block_scan(const char* p, std::uint32_t key) {
  static const BlockScan scan = block_scan_ways().back().scan;
  return scan(p, key);
}

// The prefix as the three bytes of a plain record's prefix field, when it can be one: three
// characters, none of them NUL.
bool is_full_prefix(std::string_view prefix) {
  return prefix.size() == prefix_width && prefix.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<BlockScanWay> block_scan_ways() {
  std::vector<BlockScanWay> ways{{"portable", block_scan_portable}};
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  ways.push_back({"sse2", block_scan_sse2});
  if (__builtin_cpu_supports("avx2")) ways.push_back({"avx2", block_scan_avx2});
  if (__builtin_cpu_supports("avx512bw")) ways.push_back({"avx512", block_scan_avx512});
#endif
  return ways;
}

bool plain_block(const char* p) {
  return block_scan(p, 0) != PlainBlock::not_plain;
}

bool scan_plain_records(DosTextIn& in, std::string_view prefix, PrefixRecord& record, bool& taken) {
  taken = false;
  // A whole block where the file still holds one, so the end of each read goes by in blocks too.
  if (!in.fill_raw(block_bytes)) return false;
  std::span<const char> raw = in.raw();
  const char* const begin = raw.data();
  const char* p = begin;
  const char* last = nullptr;
  const char* const end = begin + raw.size();
  auto left = [&] { return static_cast<std::size_t>(end - p); };
  auto found_at = [&](const char* rec, std::size_t length) {
    plain_record_fields(rec, record);
    in.take_raw(static_cast<std::size_t>(rec - begin) + length);
    return true;
  };
  const bool full = is_full_prefix(prefix);

  // Whole blocks first, while they are plain; the records of the last part block go one by one.
  // Blocks are not tried where the next record is no plain CR LF one (a file with bare LF ends).
  if (full && plain_record_length(p, left()) == disk_record_bytes) {
    const char key_bytes[4] = {prefix[0], prefix[1], prefix[2], 0};
    const std::uint32_t key = load4(key_bytes);
    while (left() >= block_bytes) {
      const PlainBlock block = block_scan(p, key);
      if (block == PlainBlock::not_plain) break;
      if (block == PlainBlock::holds_key)
        if (const char* hit = find_in_block(p, key)) return found_at(hit, disk_record_bytes);
      last = p + (block_records - 1) * disk_record_bytes;
      p += block_records * disk_record_bytes;
    }
  }
  // Plain blocks up to the end of what the buffer holds: the next call tops it up, and the
  // records of the part block left go by in blocks then.
  const bool blocks_taken = p != begin;
  if (blocks_taken && plain_record_length(p, left()) == disk_record_bytes && left() < block_bytes) {
    plain_record_fields(last, record);
    taken = true;
    in.take_raw(static_cast<std::size_t>(p - begin));
    return false;
  }
  // Then record by record up to the first that is not plain.
  while (std::size_t length = plain_record_length(p, left())) {
    bool equal = full ? std::memcmp(p + locale_width, prefix.data(), prefix_width) == 0
                      : prefix_equals(p + locale_width, prefix);
    if (equal) return found_at(p, length);
    last = p;
    p += length;
  }
  if (last != nullptr) {
    plain_record_fields(last, record);
    taken = true;
  }
  in.take_raw(static_cast<std::size_t>(p - begin));
  return false;
}

bool prefix_equals(const char* field, std::string_view prefix) {
  return std::string_view(field, strnlen(field, prefix_width)) == prefix;
}

}  // namespace common
