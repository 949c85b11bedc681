// Output gathered in large pieces before it goes to a stream.
#include "dbtool/out_buffer.h"

namespace dbtool {

void OutBuffer::make_room(std::string_view& text) {
  out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
  if (text.size() > capacity) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    text = {};
  }
}

bool OutBuffer::flush() {
  if (used_ > 0) out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace dbtool
