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

// Reads one key from `in`. `decide` is true once the terminal has been quiet for esc_wait: an unfinished
// sequence is then settled (a lone ESC is Esc, anything else unfinished is dropped), never incomplete.
Parsed parse_key(ByteSource& in, bool decide);

// Bytes in as they arrive, keys out as they are decided.
class KeyDecoder {
 public:
  void feed(std::string_view bytes) { pending_.append(bytes); }
  // The next key; `quiet` is how long the terminal has sent nothing since the last byte fed.
  std::optional<kit::Key> next(milliseconds quiet);
  // Bytes that wait for the rest of a sequence or for the Esc wait to pass.
  bool pending() const { return !pending_.empty(); }

 private:
  std::string pending_;
  bool skipping_ = false;
};

}  // namespace tty
