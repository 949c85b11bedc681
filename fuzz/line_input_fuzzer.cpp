// Fuzzes the masked line input of the tools: a format and a key sequence over a scripted console.
// Every run keeps the echo and the result codes sound; formats without option groups or inner
// literals are also replayed on a small model of the entry, key by key.
//
// Input: byte 0 is the format's length (mod 96), then the format, then one key code per byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "line_input/line_input.h"
#include "tests/support/scripted_console.h"

namespace {

using fuzz::check;

// One input position: a mask character, a set of characters taken ('<') or refused ('['), or a
// set that is never closed.
struct Position {
  char kind;
  std::string listed;
  bool unclosed = false;
};

struct SimpleFormat {
  std::string prompt;
  bool prompt_unclosed = false;
  std::vector<Position> positions;
};

// Only formats whose one literal is the prompt and which hold no option group; nothing otherwise.
std::optional<SimpleFormat> parse_simple(std::string_view f) {
  SimpleFormat s;
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i < f.size() && (f[i] == '\'' || f[i] == '"')) {
    const std::size_t close = f.find(f[i], i + 1);
    if (close == std::string_view::npos) {
      s.prompt_unclosed = true;
      return s;
    }
    s.prompt = std::string(f.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  while (i < f.size()) {
    const char c = f[i];
    if (c == ' ') {
      ++i;
    } else if (c == '\'' || c == '"' || c == '!') {
      return std::nullopt;
    } else if (c == '<' || c == '[') {
      const std::size_t close = f.find(c == '<' ? '>' : ']', i + 1);
      if (close == std::string_view::npos) {
        s.positions.push_back({c, {}, true});
        return s;  // nothing behind it can be reached
      }
      s.positions.push_back({c, std::string(f.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else {
      s.positions.push_back({c, {}});
      ++i;
    }
  }
  return s;
}

bool word_start(const std::string& text) {
  return text.empty() || std::string_view(" ,-./_").find(text.back()) != std::string_view::npos;
}

// The entry as the keys should leave it: result and buffer.
std::pair<int, std::string> model(const SimpleFormat& f, std::string_view keys) {
  if (f.prompt_unclosed) return {kit::line_invalid, ""};
  std::string text;
  for (unsigned char k : keys) {
    if (k == 0) continue;
    if (k == 27) return {kit::line_escaped, ""};
    if (k == 13) return {kit::line_entered, text};
    if (k == 8) {
      if (!text.empty()) text.pop_back();
      continue;
    }
    if (text.size() >= f.positions.size()) continue;
    const Position& p = f.positions[text.size()];
    bool takes;
    if (p.kind == '<' || p.kind == '[') {
      if (p.unclosed) return {kit::line_invalid, ""};
      const bool listed = p.listed.find(static_cast<char>(k)) != std::string::npos;
      takes = p.kind == '<' ? listed : !listed;
    } else {
      const std::optional<bool> t = kit::mask_takes(p.kind, k);
      if (!t) return {kit::line_invalid, ""};
      takes = *t;
    }
    if (!takes) continue;
    if (p.kind == 'L' && k >= 'A' && k <= 'Z') k = static_cast<unsigned char>(k + 32);
    if (p.kind == 'U' && k >= 'a' && k <= 'z') k = static_cast<unsigned char>(k - 32);
    if (p.kind == 'M') {
      if (word_start(text) && k >= 'a' && k <= 'z') k = static_cast<unsigned char>(k - 32);
      if (!word_start(text) && k >= 'A' && k <= 'Z') k = static_cast<unsigned char>(k + 32);
    }
    text += static_cast<char>(k);
  }
  return {kit::line_escaped, ""};  // the keys ran out: the end of input
}

// The scripted console with data kept a byte per cell, as the console draws it: the screen model
// below counts cells, and a typed control character is echoed as data.
class CellConsole : public test::ScriptedConsole {
 public:
  using ScriptedConsole::ScriptedConsole;
  void write_data(std::string_view text) override { write(text); }
};

// The echo on a one-line screen: backspace moves left, anything else is written at the cursor.
// Gives the text left of the cursor at the end.
// A backspace in the format itself may back up further; that is the format's business.
std::string screen_line(std::string_view output, bool strict) {
  std::string line;
  std::size_t col = 0;
  for (char c : output) {
    if (c == '\b') {
      check(col > 0 || !strict, "the echo backs up past where the entry began");
      if (col > 0) --col;
    } else {
      if (col < line.size())
        line[col] = c;
      else
        line += c;
      ++col;
    }
  }
  return line.substr(0, col);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t format_size = std::min<std::size_t>(data[0] % 96, size - 1);
  const std::string format(reinterpret_cast<const char*>(data + 1), format_size);
  const std::string_view keys(reinterpret_cast<const char*>(data + 1 + format_size), size - 1 - format_size);

  CellConsole console(keys);
  std::string buffer = "left over from before";
  const int result = kit::line_input(console, buffer, format);
  check(result == kit::line_entered || result == kit::line_escaped || result == kit::line_invalid,
        "an unknown result code");
  if (result != kit::line_entered)
    check(buffer.empty(), "the buffer is not empty after Escape or an invalid format");
  const std::string shown = screen_line(console.output(), format.find('\b') == std::string::npos);
  check(console.output().find('\n') == std::string::npos || format.find('\n') != std::string::npos ||
            keys.find('\n') != std::string::npos,
        "a line end was written that neither the format nor the keys hold");

  if (std::optional<SimpleFormat> simple = parse_simple(format)) {
    const auto [want_result, want_buffer] = model(*simple, keys);
    check(result == want_result, "the result differs from the model");
    check(buffer == want_buffer, "the buffer differs from the model");
    bool hidden = false;
    for (const Position& p : simple->positions) hidden = hidden || p.kind == 'P';
    if (result == kit::line_entered && !hidden && format.find('\b') == std::string::npos)
      check(shown == simple->prompt + buffer, "the screen does not show the prompt and the entry");
  }
  return 0;
}
