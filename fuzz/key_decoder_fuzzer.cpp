// Fuzzes the key decoder, as the analyzer reads it and as the console tools do (Alt combinations,
// UTF-8 or not), on a byte stream that arrives in chunks with pauses between them.
//
// Input: chunks, each a header byte (low 5 bits the length, high 3 bits the pause before the
// next chunk: 0, 10, 24, 25, 26, 100, 1000 or 5000 ms) and that many bytes.
//
// Each reading must decide every byte once the terminal is quiet, and split input must decode
// exactly as the same bytes in one piece when no pause is long enough to settle a sequence.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/tty/key_decoder.h"

namespace {

using std::chrono::milliseconds;

using fuzz::check;

struct Chunk {
  std::string bytes;
  milliseconds pause;  // before the next chunk
};

constexpr std::array<int, 8> pauses_ms = {0, 10, 24, 25, 26, 100, 1000, 5000};

std::vector<Chunk> split(const std::uint8_t* data, std::size_t size) {
  std::vector<Chunk> chunks;
  std::size_t i = 0;
  while (i < size) {
    const std::size_t length = data[i] & 0x1F;
    const milliseconds pause{pauses_ms[data[i] >> 5]};
    ++i;
    const std::size_t n = std::min(length, size - i);
    chunks.push_back({std::string(reinterpret_cast<const char*>(data + i), n), pause});
    i += n;
  }
  return chunks;
}

// Each chunk fed, keys taken as the pause after it allows.
std::vector<kit::Key> decoded_keys(const std::vector<Chunk>& chunks, bool honour_pauses,
                                   tty::KeyOptions options) {
  tty::KeyDecoder decoder(options);
  std::vector<kit::Key> keys;
  std::size_t fed = 0;
  for (const Chunk& c : chunks) {
    decoder.feed(c.bytes);
    fed += c.bytes.size();
    // At once, then again once the pause has passed (a real wait ends at the Esc wait or later).
    while (auto k = decoder.next(milliseconds(0))) keys.push_back(*k);
    if (honour_pauses)
      while (auto k = decoder.next(c.pause)) keys.push_back(*k);
    check(keys.size() <= fed, "the key decoder made more keys than bytes");
  }
  while (auto k = decoder.next(tty::esc_wait)) keys.push_back(*k);
  check(!decoder.pending(), "the key decoder keeps bytes after a quiet spell");
  for (kit::Key k : keys) check(k != 0, "the key decoder gave key 0");
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Chunk> chunks = split(data, size);
  std::string all;
  bool short_pauses = true;
  for (const Chunk& c : chunks) {
    all += c.bytes;
    if (c.pause >= tty::esc_wait) short_pauses = false;
  }

  for (tty::KeyOptions options : {tty::KeyOptions{}, tty::KeyOptions{.utf8 = true, .alt_combinations = true},
                                  tty::KeyOptions{.utf8 = false, .alt_combinations = true}}) {
    const std::vector<kit::Key> with_pauses = decoded_keys(chunks, true, options);
    const std::vector<kit::Key> split_up = decoded_keys(chunks, false, options);
    const std::vector<kit::Key> whole = decoded_keys({{all, milliseconds(0)}}, false, options);
    check(split_up == whole, "the key decoder decodes split input differently");
    if (short_pauses) check(with_pauses == whole, "short pauses changed what the key decoder made");
  }
  return 0;
}
