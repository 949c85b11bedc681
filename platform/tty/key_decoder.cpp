// The key tables of the terminals we meet (xterm, rxvt, screen, tmux, the Linux console) and their parser.
//
// What a terminal cannot tell apart, and so arrives as one key: ^H and DEL are both Backspace; Ctrl-I is
// Tab, Ctrl-M is Enter and Ctrl-J (line feed) is Ctrl-Enter; the keypad without NumLock sends the cursor
// keys; Alt-[ and Alt-O begin sequences and are dropped; the Linux console sends Shift-F1..F8 as F11..F18
// and keeps Ctrl- and Alt-Fn for itself. Shift, Ctrl and Alt with a function key give the PC's own code
// for that chord (Shift-F2 is not F2), as do Ctrl-Home and Ctrl-End; with other keys they are dropped.
// A terminal sends Alt-x as ESC then x, at once: ESC followed within the Esc wait by a byte that starts no
// sequence is that Alt chord, the PC's key for it where it has one, and never Esc.
#include "platform/tty/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/cp437.h"
#include "common/utf8.h"

namespace tty {

namespace {

using kit::Key;
namespace k = kit::keys;

constexpr std::size_t max_sequence = 32;  // longer is garbage, dropped rather than buffered without end

// Bytes 0x00-0x1F as the PC keyboard gives them with Ctrl: the letter's scan code and the control code.
constexpr std::array<Key, 32> control_keys = {
    0x0300,       0x1E01, 0x3002,        0x2E03, 0x2004, 0x1205,   0x2106, 0x2207,  // ^@ ^A .. ^G
    k::backspace, k::tab, k::ctrl_enter, 0x250B, 0x260C, k::enter, 0x310E, 0x180F,
    0x1910,       0x1011, 0x1312,        0x1F13, 0x1414, 0x1615,   0x2F16, 0x1117,  // ^P .. ^W
    0x2D18,       0x1519, 0x2C1A,        k::esc, 0x2B1C, 0x1B1D,   0x071E, 0x0C1F,  // ^X .. ^_
};

struct FinalKey {
  char final;
  Key key;
};

// CSI and SS3 sequences that end in a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 H ...
constexpr std::array<FinalKey, 13> letter_keys = {{
    {'A', k::up},
    {'B', k::down},
    {'C', k::right},
    {'D', k::left},
    {'H', k::home},
    {'F', k::end},
    {'P', k::f1},
    {'Q', k::f2},
    {'R', k::f3},
    {'S', k::f4},
    {'Z', k::shift_tab},
    {'E', '5'},  // keypad 5 without NumLock (xterm)
    {'G', '5'},  // keypad 5 without NumLock (Linux console)
}};

// SS3 only: the application keypad (ESC O p is keypad 0), digits whatever mode the keypad is in.
// ESC O I is keypad Tab; ESC [ I is a focus report, not a key, so it is not in the letter table.
// clang-format off
constexpr std::array<FinalKey, 19> keypad_keys = {{
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
    {'n', '.'}, {'l', ','}, {'k', '+'}, {'m', '-'}, {'j', '*'},
    {'o', '/'}, {'X', '='}, {'M', k::enter}, {'I', k::tab},
}};
// clang-format on

// The Linux console's ESC [ [ A .. ESC [ [ E.
constexpr std::array<FinalKey, 5> linux_function_keys = {{
    {'A', k::f1},
    {'B', k::f2},
    {'C', k::f3},
    {'D', k::f4},
    {'E', k::f5},
}};

struct NumberKey {
  int number;
  Key key;
};

// ESC [ n ~ (and rxvt's ESC [ n ^, $, @ with Ctrl, Shift, both).
constexpr std::array<NumberKey, 20> numbered_keys = {{
    {1, k::home}, {2, k::ins}, {3, k::del}, {4, k::end},  {5, k::pgup}, {6, k::pgdn}, {7, k::home},
    {8, k::end},  {11, k::f1}, {12, k::f2}, {13, k::f3},  {14, k::f4},  {15, k::f5},  {17, k::f6},
    {18, k::f7},  {19, k::f8}, {20, k::f9}, {21, k::f10}, {23, k::f11}, {24, k::f12},
}};

template <typename Table>
Key find_final(const Table& table, int final) {
  for (const auto& row : table)
    if (row.final == final) return row.key;
  return 0;
}

Key find_number(int number) {
  for (const auto& row : numbered_keys)
    if (row.number == number) return row.key;
  return 0;
}

// The function keys, Home and End with Shift, Ctrl and Alt, as the PC codes them.
struct ChordKeys {
  Key base, shift, ctrl, alt;
};
constexpr std::array<ChordKeys, 14> function_chords = {{
    {k::f1, 0x5400, 0x5E00, 0x6800},
    {k::f2, 0x5500, 0x5F00, 0x6900},
    {k::f3, 0x5600, 0x6000, 0x6A00},
    {k::f4, 0x5700, 0x6100, 0x6B00},
    {k::f5, 0x5800, 0x6200, 0x6C00},
    {k::f6, 0x5900, 0x6300, 0x6D00},
    {k::f7, 0x5A00, 0x6400, 0x6E00},
    {k::f8, 0x5B00, 0x6500, 0x6F00},
    {k::f9, 0x5C00, 0x6600, 0x7000},
    {k::f10, 0x5D00, 0x6700, 0x7100},
    {k::f11, 0x8700, 0x8900, 0x8B00},
    {k::f12, 0x8800, 0x8A00, 0x8C00},
    {k::home, k::home, k::ctrl_home, k::home},
    {k::end, k::end, k::ctrl_end, k::end},
}};

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter is 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8); Meta counts as Alt.
Modifiers from_param(int modifier_param) {
  const int bits = modifier_param >= 2 ? modifier_param - 1 : 0;
  return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// Of several modifiers Alt wins, then Ctrl, as with the PC's keyboard.
Key with_modifiers(Key base, Modifiers m) {
  for (const ChordKeys& row : function_chords) {
    if (row.base != base) continue;
    return m.alt ? row.alt : m.ctrl ? row.ctrl : m.shift ? row.shift : base;
  }
  return base;
}

// The PC's Alt chords of the typewriter keys: scan code and no character. Upper case is the same key.
constexpr std::string_view alt_letters = "qwertyuiop....asdfghjkl.....zxcvbnm";  // from scan code 0x10
constexpr std::string_view alt_digits = "1234567890-=";                          // from scan code 0x78
struct AltKey {
  char c;
  Key key;
};
constexpr std::array<AltKey, 12> alt_others = {{
    {'[', 0x1A00},
    {']', 0x1B00},
    {';', 0x2700},
    {'\'', 0x2800},
    {'`', 0x2900},
    {'\\', 0x2B00},
    {',', 0x3300},
    {'.', 0x3400},
    {'/', 0x3500},
    {'\r', 0x1C00},
    {'\x7f', 0x0E00},
    {'\b', 0x0E00},
}};

// Alt with the byte `c`; 0 where the PC has no such key.
Key alt_chord(int c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') {
    const std::size_t at = alt_letters.find(static_cast<char>(c));
    return static_cast<Key>((0x10 + at) << 8);
  }
  if (const std::size_t at = alt_digits.find(static_cast<char>(c)); c > 0 && at != std::string_view::npos)
    return static_cast<Key>((0x78 + at) << 8);
  for (const AltKey& row : alt_others)
    if (row.c == c) return row.key;
  return 0;
}

constexpr bool is_param(int c) {
  return c >= 0x30 && c <= 0x3F;
}

// Parameters as numbers; a private marker (< = > ?) makes them unusable.
struct Params {
  std::array<int, 4> value{};
  int count = 0;
  bool usable = true;
};

Params read_params(const std::string& text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.value[static_cast<std::size_t>(p.count - 1)];
      v = std::min(v * 10 + (c - '0'), 9999);
    } else if (c == ';' && p.count < static_cast<int>(p.value.size())) {
      ++p.count;
    } else {
      p.usable = false;
    }
  }
  return p;
}

Parsed found(Key key) {
  return key ? Parsed{Parse::key, key} : Parsed{Parse::dropped, 0};
}

Parsed not_yet(ByteSource& in, std::size_t start, bool decide) {
  if (decide) return {Parse::dropped, 0};
  while (in.consumed() > start) in.unget();
  return {Parse::incomplete, 0};
}

// After ESC [ or ESC O: parameters, intermediates, one final byte.
Parsed parse_sequence(ByteSource& in, bool ss3, bool decide) {
  std::string params;
  std::size_t start = 0;  // everything read so far goes back when more is awaited
  if (!ss3) {
    int c = in.get();
    if (c == '[') {  // Linux console function keys
      int f = in.get();
      if (f < 0) return not_yet(in, start, decide);
      if (f < 0x40 || f > 0x7E) {
        in.unget();
        return {Parse::dropped, 0};
      }
      return found(find_final(linux_function_keys, f));
    }
    if (c >= 0) in.unget();
  }
  for (;;) {
    int c = in.get();
    if (c < 0) return not_yet(in, start, decide);
    if (in.consumed() > max_sequence) return {Parse::runaway, 0};
    if (is_param(c)) {
      params += static_cast<char>(c);
      continue;
    }
    if (c < 0x20 || c > 0x7E) {  // a sequence broken off: drop it, the byte starts the next key
      in.unget();
      return {Parse::dropped, 0};
    }
    if (c < 0x40 && c != '$') continue;  // intermediate bytes: no key of ours has one
    Params p = read_params(params);
    if (!p.usable) return {Parse::dropped, 0};
    if (c == '~' || c == '^' || c == '$' || c == '@') {
      if (ss3 || p.count == 0) return {Parse::dropped, 0};
      Key base = find_number(p.value[0]);
      if (!base) return {Parse::dropped, 0};
      Modifiers m = from_param(p.count > 1 ? p.value[1] : 1);
      m.ctrl = m.ctrl || c == '^' || c == '@';  // rxvt: ^ Ctrl, $ Shift, @ both
      m.shift = m.shift || c == '$' || c == '@';
      return found(with_modifiers(base, m));
    }
    Key base = find_final(letter_keys, c);
    if (ss3 && !base) base = find_final(keypad_keys, c);
    if (!base) return {Parse::dropped, 0};
    // ESC [ 1 ; 5 H, and the older ESC O 5 H / ESC O 2 Q with the modifier alone.
    int modifier = p.count > 1 ? p.value[1] : p.count == 1 ? p.value[0] : 1;
    return found(with_modifiers(base, from_param(modifier)));
  }
}

// A UTF-8 character: the CP437 byte that shows it, or dropped.
Parsed parse_utf8(ByteSource& in, int lead, bool decide) {
  const int length = common::utf8_length(static_cast<unsigned char>(lead));
  std::array<char, 4> bytes = {static_cast<char>(lead)};
  for (int i = 1; i < length; ++i) {
    int c = in.get();
    if (c < 0) return not_yet(in, 0, decide);
    if ((c & 0xC0) != 0x80) {
      in.unget();
      return {Parse::dropped, 0};
    }
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(c);
  }
  // An overlong form, a surrogate or a code point past U+10FFFF is dropped whole, like a character
  // code page 437 lacks.
  std::size_t pos = 0;
  const std::optional<char32_t> cp =
      common::next_code_point(std::string_view(bytes.data(), static_cast<std::size_t>(length)), pos);
  int byte = cp ? common::cp437_from_unicode(*cp) : -1;
  // Glyphs that CP437 keeps in its control positions would arrive as control keys: not typed text.
  if (byte < 0x80) return {Parse::dropped, 0};
  return {Parse::key, kit::char_key(static_cast<unsigned char>(byte))};
}

}  // namespace

Parsed parse_key(ByteSource& in, bool decide, KeyOptions options) {
  int c = in.get();
  if (c < 0) return {Parse::dropped, 0};
  if (c == 0x1B) {
    int n = in.get();
    if (n < 0) {
      if (decide) return {Parse::key, k::esc};
      in.unget();
      return {Parse::incomplete, 0};
    }
    if (n == '[' || n == 'O') return parse_sequence(in, n == 'O', decide);
    if (n == '\t') return {Parse::key, k::shift_tab};  // the Linux console's back-tab
    if (n == 0x1B) {
      in.unget();  // Esc now; the second ESC begins a key of its own
      return {Parse::key, k::esc};
    }
    if (options.utf8 && n >= 0xC2 && n <= 0xF4) {
      // Alt with a UTF-8 character: the character goes with it; an unfinished one is waited for whole.
      Parsed alt = parse_utf8(in, n, decide);
      return {alt.result == Parse::incomplete ? Parse::incomplete : Parse::dropped, 0};
    }
    if (options.alt_combinations) return {Parse::dropped, 0};
    return found(alt_chord(n));
  }
  if (c < 0x20) return {Parse::key, control_keys[static_cast<std::size_t>(c)]};
  if (c == 0x7F) return {Parse::key, k::backspace};
  if (c < 0x80 || !options.utf8) return {Parse::key, kit::char_key(static_cast<unsigned char>(c))};
  if (c >= 0xC2 && c <= 0xF4) return parse_utf8(in, c, decide);
  return {Parse::dropped, 0};  // a stray continuation byte or an invalid lead
}

std::optional<kit::Key> KeyDecoder::next(milliseconds quiet) {
  while (!pending_.empty()) {
    if (skipping_) {  // the rest of an overlong sequence, up to its final byte
      auto c = static_cast<unsigned char>(pending_.front());
      if (c < 0x20 || c > 0x7E) {
        skipping_ = false;
        continue;
      }
      pending_.erase(0, 1);
      if (c >= 0x40 || c == '$') skipping_ = false;
      continue;
    }
    ByteSource in(pending_);
    Parsed p = parse_key(in, quiet >= esc_wait, options_);
    if (p.result == Parse::incomplete) return std::nullopt;
    pending_.erase(0, in.consumed());
    if (p.result == Parse::runaway) skipping_ = true;
    if (p.result == Parse::key) return p.key;
  }
  return std::nullopt;
}

}  // namespace tty
