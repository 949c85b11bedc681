// A console for tests: keys from a list, everything written kept as one string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "line_input/console.h"

namespace test {

class ScriptedConsole : public kit::Console {
 public:
  // Each byte of `keys` is one key code (so "\0" is a key without a character, "\x1b" Escape,
  // "\r" Enter, "\b" Backspace). After the last key read_key gives -1, the end of input.
  explicit ScriptedConsole(std::string_view keys = {});
  explicit ScriptedConsole(std::vector<int> keys);

  void add_keys(std::string_view keys);

  int read_key() override;
  void write(std::string_view text) override;
  // Kept as it came, but for control bytes, which are kept as '^' and a character ("^G" for
  // BEL, "^@" for NUL, "^?" for DEL): a test sees what would have acted on the terminal.
  void write_data(std::string_view text) override;

  const std::string& output() const { return output_; }
  std::size_t keys_left() const { return keys_.size() - next_; }
  void clear_output() { output_.clear(); }

  // A program that keeps reading long after the end of input would hang on a real console.
  static constexpr int reads_after_end_allowed = 100;

 private:
  std::vector<int> keys_;
  std::size_t next_ = 0;
  int reads_after_end_ = 0;
  std::string output_;
};

}  // namespace test
