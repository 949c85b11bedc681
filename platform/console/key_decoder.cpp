// The key decoder: escape sequences swallowed whole, UTF-8 folded into code page 437.
#include "platform/console/key_decoder.h"

#include "kit/cp437.h"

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
  int length = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
  if (length == 0) return 0;  // a stray continuation byte or a lead no character starts with
  char32_t cp = static_cast<char32_t>(lead & (0xFF >> (length + 1)));
  for (int i = 1; i < length; ++i) {
    int b = take(source, sequence_wait);
    if (!is_continuation(b)) {
      if (b != ByteSource::no_byte) pending = b;
      return 0;
    }
    cp = (cp << 6) | static_cast<char32_t>(b & 0x3F);
  }
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  int byte = kit::cp437_from_unicode(cp);
  return byte > 0 ? byte : 0;
}

}  // namespace console
