// The scripted console: a key list in, the output captured.
#include "tests/support/scripted_console.h"

#include <stdexcept>
#include <utility>

namespace test {

ScriptedConsole::ScriptedConsole(std::string_view keys) {
  add_keys(keys);
}

ScriptedConsole::ScriptedConsole(std::vector<int> keys) : keys_(std::move(keys)) {}

void ScriptedConsole::add_keys(std::string_view keys) {
  for (unsigned char c : keys) keys_.push_back(c);
}

int ScriptedConsole::read_key() {
  if (next_ < keys_.size()) return keys_[next_++];
  // The first 100 reads past the end return -1 so the program can finish; the 101st throws, so the
  // test fails instead of hanging.
  if (++reads_after_end_ > reads_after_end_allowed)
    throw std::runtime_error("the program keeps reading keys after the end of input");
  return -1;
}

void ScriptedConsole::write(std::string_view text) {
  output_ += text;
}

void ScriptedConsole::write_data(std::string_view text) {
  for (char c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // control bytes.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      output_ += '^';
      // Flipping bit 0x40 gives the caret letter: 0x07 becomes 0x47 'G', 0x7F becomes 0x3F '?'.
      output_ += static_cast<char>(c ^ 0x40);
    } else {
      output_ += c;
    }
  }
}

}  // namespace test
