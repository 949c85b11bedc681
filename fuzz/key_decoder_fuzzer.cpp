// Fuzzes the key decoders, the terminal's (tarivon) and the console's (the tools), on a byte
// stream that arrives in chunks with pauses between them.
//
// Input: chunks, each a header byte (low 5 bits the length, high 3 bits the pause before the
// next chunk: 0, 10, 24, 25, 26, 100, 1000 or 5000 ms) and that many bytes.
//
// Both must decide every byte once the terminal is quiet, and split input must decode exactly as
// the same bytes in one piece when no pause is long enough to settle a sequence.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/tty/key_decoder.h"

namespace {

using std::chrono::milliseconds;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "key decoder fuzzer: %s\n", what);
    std::abort();
  }
}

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

// The terminal decoder: each chunk fed, keys taken as the pause after it allows.
std::vector<kit::Key> terminal_keys(const std::vector<Chunk>& chunks, bool honour_pauses) {
  tty::KeyDecoder decoder;
  std::vector<kit::Key> keys;
  std::size_t fed = 0;
  for (const Chunk& c : chunks) {
    decoder.feed(c.bytes);
    fed += c.bytes.size();
    // At once, then again once the pause has passed (a real wait ends at the Esc wait or later).
    while (auto k = decoder.next(milliseconds(0))) keys.push_back(*k);
    if (honour_pauses)
      while (auto k = decoder.next(c.pause)) keys.push_back(*k);
    check(keys.size() <= fed, "the terminal decoder made more keys than bytes");
  }
  while (auto k = decoder.next(tty::esc_wait)) keys.push_back(*k);
  check(!decoder.pending(), "the terminal decoder keeps bytes after a quiet spell");
  for (kit::Key k : keys) check(k != 0, "the terminal decoder gave key 0");
  return keys;
}

// The chunks as the console's byte source: each chunk's bytes, then its pause before the next.
class ChunkSource : public console::ByteSource {
 public:
  ChunkSource(const std::vector<Chunk>& chunks, bool honour_pauses)
      : chunks_(chunks), honour_(honour_pauses) {}
  int next(std::optional<milliseconds> wait) override {
    for (;;) {
      if (chunk_ >= chunks_.size()) return ended;
      const Chunk& c = chunks_[chunk_];
      if (at_ < c.bytes.size()) return static_cast<unsigned char>(c.bytes[at_++]);
      // This chunk is used up: the next one comes after its pause.
      if (!waited_) {
        left_ = honour_ ? c.pause : milliseconds(0);
        waited_ = true;
      }
      if (wait && *wait < left_) {
        left_ -= *wait;
        return no_byte;
      }
      ++chunk_;
      at_ = 0;
      waited_ = false;
    }
  }

 private:
  const std::vector<Chunk>& chunks_;
  bool honour_;
  std::size_t chunk_ = 0, at_ = 0;
  bool waited_ = false;
  milliseconds left_{0};
};

std::vector<int> console_keys(const std::vector<Chunk>& chunks, std::size_t bytes, bool honour_pauses,
                              bool utf8) {
  ChunkSource source(chunks, honour_pauses);
  console::KeyDecoder decoder;
  decoder.utf8 = utf8;
  std::vector<int> keys;
  for (;;) {
    const int k = decoder.next_key(source);
    check(k >= -1 && k <= 255, "the console decoder gave a code out of range");
    if (k < 0) break;
    keys.push_back(k);
    check(keys.size() <= bytes, "the console decoder made more keys than bytes");
  }
  check(decoder.next_key(source) == -1, "the console decoder gave a key after the end");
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

  const std::vector<kit::Key> with_pauses = terminal_keys(chunks, true);
  const std::vector<kit::Key> split_up = terminal_keys(chunks, false);
  const std::vector<kit::Key> whole = terminal_keys({{all, milliseconds(0)}}, false);
  check(split_up == whole, "the terminal decoder decodes split input differently");
  if (short_pauses) check(with_pauses == whole, "short pauses changed what the terminal decoder made");

  for (bool utf8 : {true, false}) {
    const std::vector<int> paused = console_keys(chunks, all.size(), true, utf8);
    const std::vector<int> at_once = console_keys(chunks, all.size(), false, utf8);
    if (short_pauses) check(paused == at_once, "short pauses changed what the console decoder made");
  }
  return 0;
}
