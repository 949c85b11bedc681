// The key decoder: escape sequences swallowed whole, UTF-8 folded into code page 437.
#include "platform/console/key_decoder.h"

#include <string_view>

#include "common/cp437.h"
#include "common/utf8.h"

namespace console {

namespace {

constexpr int esc = 0x1B;
constexpr int backspace = 8;
constexpr int del = 0x7F;

bool is_continuation(int b) {
  return b >= 0x80 && b <= 0xBF;
}
bool is_final(int b) {
  return b >= 0x40 && b <= 0x7E;
}
bool is_parameter_or_intermediate(int b) {
  return b >= 0x20 && b <= 0x3F;
}

}  // namespace

int KeyDecoder::take(ByteSource& source, std::optional<milliseconds> wait) {
  if (pending != ByteSource::no_byte) {
    int b = pending;
    pending = ByteSource::no_byte;
    return b;
  }
  return source.next(wait);
}

int KeyDecoder::next_key(ByteSource& source) {
  for (;;) {
    int b = take(source, std::nullopt);
    if (b == ByteSource::ended) {
      pending = ByteSource::ended;  // the end stays the end
      return -1;
    }
    if (b == ByteSource::no_byte) continue;
    if (b == esc) return after_escape(source);
    if (b == del || b == backspace) return backspace;
    if (b < 0x80 || !utf8) return b;
    return utf8_character(source, b);
  }
}

int KeyDecoder::after_escape(ByteSource& source) {
  int b = take(source, sequence_wait);
  if (b == ByteSource::no_byte) return esc;
  if (b == ByteSource::ended || b == esc) {
    pending = b;  // a second Escape, or the end, comes next
    return esc;
  }
  if (b == '[' || b == 'O') {
    skip_sequence(source, b);
  } else if (utf8 && b >= 0x80) {
    utf8_character(source, b);  // Alt with a non-ASCII character: swallowed with it
  }
  // A cursor or function key, or Alt with a key: none of them carries a character.
  return 0;
}

// Consumes the rest of a CSI (ESC [) or SS3 (ESC O) sequence up to its final byte.
void KeyDecoder::skip_sequence(ByteSource& source, int introducer) {
  int b = take(source, sequence_wait);
  // The Linux console's F1-F5 are ESC [ [ and one letter.
  if (introducer == '[' && b == '[') {
    b = take(source, sequence_wait);
    if (b == ByteSource::ended) pending = b;
    return;
  }
  while (is_parameter_or_intermediate(b)) b = take(source, sequence_wait);
  if (b == ByteSource::no_byte || is_final(b)) return;
  pending = b;  // a broken sequence: whatever follows is a key of its own
}

int KeyDecoder::utf8_character(ByteSource& source, int lead) {
  const int length = common::utf8_length(static_cast<unsigned char>(lead));
  if (length < 2) return 0;  // a stray continuation byte or a lead no character starts with
  char bytes[4] = {static_cast<char>(lead)};
  for (int i = 1; i < length; ++i) {
    int b = take(source, sequence_wait);
    if (!is_continuation(b)) {
      if (b != ByteSource::no_byte) pending = b;
      return 0;
    }
    bytes[i] = static_cast<char>(b);
  }
  // The whole sequence is taken before it is judged: an overlong form or a surrogate is one key.
  std::size_t pos = 0;
  const std::optional<char32_t> cp =
      common::next_code_point(std::string_view(bytes, static_cast<std::size_t>(length)), pos);
  int byte = cp ? common::cp437_from_unicode(*cp) : -1;
  return byte > 0 ? byte : 0;
}

}  // namespace console
