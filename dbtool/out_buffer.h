// Output gathered in large pieces before it goes to a stream, so a report of a million lines costs
// a few hundred stream writes and no allocation per line.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace dbtool {

class OutBuffer {
 public:
  explicit OutBuffer(std::ostream& out)
      : out_(out), buffer_(std::make_unique_for_overwrite<char[]>(capacity)) {}
  ~OutBuffer() { flush(); }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  void append(std::string_view text) {
    if (capacity - used_ < text.size()) make_room(text);
    if (text.empty()) return;
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void append_number(std::size_t n) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
  }
  // Room for `n` more bytes to be written at the pointer given and then committed (n at most the
  // buffer's capacity).
  char* room(std::size_t n) {
    if (capacity - used_ < n) {
      std::string_view none;
      make_room(none);
    }
    return buffer_.get() + used_;
  }
  void commit(std::size_t n) { used_ += n; }
  // Hands everything gathered to the stream; false once the stream has failed.
  bool flush();

 private:
  static constexpr std::size_t capacity = 64 * 1024;
  // Empties the buffer; a text larger than the whole buffer goes to the stream at once.
  void make_room(std::string_view& text);

  std::ostream& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace dbtool
