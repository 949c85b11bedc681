// What the two console tools need: single keys in, characters out.
#pragma once

#include <string_view>

namespace kit {

class Console {
 public:
  virtual ~Console() = default;
  // A character code 1..255 (CP437), 0 for a key without one, -1 at the end of input.
  virtual int read_key() = 0;
  // Echo and messages in CP437, shown at once.
  virtual void write(std::string_view text) = 0;
};

}  // namespace kit
