// Turns the bytes a terminal sends into console key codes: one key per escape sequence or character.
#pragma once

#include <chrono>
#include <optional>

namespace console {

using std::chrono::milliseconds;

// How long the bytes of one sequence may lag behind each other; a lone ESC is Escape after it.
constexpr milliseconds sequence_wait{25};

class ByteSource {
 public:
  static constexpr int no_byte = -1;  // nothing came within the wait
  static constexpr int ended = -2;    // nothing more will ever come
  virtual ~ByteSource() = default;
  // The next byte 0..255, waiting at most `wait` (nullopt: as long as it takes).
  virtual int next(std::optional<milliseconds> wait) = 0;
};

struct KeyDecoder {
  bool utf8 = true;  // the terminal sends UTF-8: characters become their CP437 byte
  // Read one byte too far (the start of the next key), or saw the end behind a key.
  int pending = ByteSource::no_byte;

  // A character code 1..255, 0 for a key without one (cursor and function keys, Alt
  // combinations, characters code page 437 lacks), -1 at the end of input.
  // DEL and ^H are both Backspace (8); CR stays 13.
  int next_key(ByteSource& source);

 private:
  int take(ByteSource& source, std::optional<milliseconds> wait);
  int after_escape(ByteSource& source);
  void skip_sequence(ByteSource& source, int introducer);
  int utf8_character(ByteSource& source, int lead);
};

}  // namespace console
