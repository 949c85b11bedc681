// Terminal input bytes to PC BIOS key codes: a table-driven escape-sequence parser with time as an input.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/keys.h"

namespace tty {

using std::chrono::milliseconds;

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr milliseconds esc_wait{25};

// The bytes the parser reads from, with one step of putting back; a string in tests and in the program.
class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}
  int get() { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1; }
  void unget() {
    if (pos_ > 0) --pos_;
  }
  std::size_t consumed() const { return pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

enum class Parse {
  key,         // `key` holds the key; its bytes are consumed
  dropped,     // the consumed bytes were nothing known
  incomplete,  // the bytes so far start a sequence: wait for more
  runaway,     // a sequence too long to be a key: dropped so far, its rest is to be skipped
};
struct Parsed {
  Parse result = Parse::dropped;
  kit::Key key = 0;
};

// Where the programs read the same bytes differently.
struct KeyOptions {
  // The terminal sends UTF-8: a character becomes the CP437 byte that shows it, or is dropped when
  // CP437 has none. Otherwise a byte from 0x80 up is that character as it stands.
  bool utf8 = true;
  // ESC and a byte that starts no sequence are one Alt chord, with a UTF-8 character behind the
  // ESC taken whole. True: every Alt chord is dropped (the console tools, whose keys are
  // characters). Otherwise it is the PC's key for the chord (Alt-X 0x2D00), or dropped where the
  // PC has none, and the analyzer's prompts ignore it as they do on the PC.
  bool alt_combinations = false;
};

// Reads one key from `in`. `decide` is true once the terminal has been quiet for esc_wait: an unfinished
// sequence is then settled (a lone ESC is Esc, anything else unfinished is dropped), never incomplete.
Parsed parse_key(ByteSource& in, bool decide, KeyOptions options = {});

// Bytes in as they arrive, keys out as they are decided.
class KeyDecoder {
 public:
  KeyDecoder() = default;
  explicit KeyDecoder(KeyOptions options) : options_(options) {}
  void feed(std::string_view bytes) { pending_.append(bytes); }
  // The next key; `quiet` is how long the terminal has sent nothing since the last byte fed.
  std::optional<kit::Key> next(milliseconds quiet);
  // Bytes that wait for the rest of a sequence or for the Esc wait to pass.
  bool pending() const { return !pending_.empty(); }

 private:
  KeyOptions options_;
  std::string pending_;
  bool skipping_ = false;
};

}  // namespace tty
