// What the two console tools need: single keys in, characters out.
#pragma once

#include <string>
#include <string_view>

namespace kit {

class Console {
 public:
  virtual ~Console() = default;
  // A character code 1..255 (CP437), 0 for a key without one, -1 at the end of input.
  virtual int read_key() = 0;
  // Echo and messages in CP437, shown before the next key is waited for.
  virtual void write(std::string_view text) = 0;
  // Text from outside the program (a file name, a locality read from a file) in CP437, shown with
  // every byte as its character: a control byte is drawn, never acted on.
  virtual void write_data(std::string_view text) = 0;
  // The file name that typed characters stand for: as they came, unless the console turned the
  // keys from another encoding into CP437 (then in that encoding).
  virtual std::string file_name(std::string_view typed) { return std::string(typed); }
};

// A message about a file: its name, as typed, is shown as data and so never acts on the terminal.
inline void say(Console& console, std::string_view before, std::string_view name, std::string_view after) {
  console.write(before);
  console.write_data(name);
  console.write(after);
}

}  // namespace kit
