// The masked line input: reads the format left to right as keys fill its positions.
#include "line_input/line_input.h"

#include <optional>
#include <string>
#include <vector>

#include "common/ascii.h"

namespace kit {

namespace {

constexpr int key_backspace = 8;
constexpr int key_enter = 13;
constexpr int key_escape = 27;

struct Options {
  bool copy = false;        // C: literals go into the buffer too
  bool escape = true;       // E: Escape ends the entry
  bool lower = false;       // L
  bool mixed = false;       // M
  bool password = false;    // P: a blank is shown for each character
  bool enter_early = true;  // R: Enter ends a partly filled entry
  bool upper = false;       // U
};

bool toggle(Options& o, char letter) {
  switch (letter) {
    case 'C':
      o.copy = !o.copy;
      return true;
    case 'E':
      o.escape = !o.escape;
      return true;
    case 'L':
      o.lower = !o.lower;
      return true;
    case 'M':
      o.mixed = !o.mixed;
      return true;
    case 'P':
      o.password = !o.password;
      return true;
    case 'R':
      o.enter_early = !o.enter_early;
      return true;
    case 'U':
      o.upper = !o.upper;
      return true;
    default:
      return false;
  }
}

// A character taken, with what Backspace needs to take it back.
struct Taken {
  std::size_t position;      // where in the format its input position starts
  Options options;           // the options in force there
  std::size_t shown_after;   // literal characters shown behind it
  std::size_t copied_after;  // how many of them went into the buffer
};

struct Entry {
  Entry(Console& c, std::string_view f) : console(c), format(f) {}
  Console& console;
  std::string_view format;
  std::size_t at = 0;  // the current input position; format.size() once all are filled
  Options options;
  std::string text;
  std::vector<Taken> taken;

  bool filled() const { return at >= format.size(); }
};

struct Stretch {
  std::size_t shown = 0;
  std::size_t copied = 0;
};

// Shows the literals and applies the option groups up to the next input position.
// Nothing when a literal or option group is not closed or holds an unknown option.
std::optional<Stretch> advance(Entry& e) {
  Stretch s;
  while (!e.filled()) {
    char c = e.format[e.at];
    if (c == ' ') {
      ++e.at;
    } else if (c == '\'' || c == '"') {
      std::size_t close = e.format.find(c, e.at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view literal = e.format.substr(e.at + 1, close - e.at - 1);
      e.console.write(literal);
      s.shown += literal.size();
      if (e.options.copy) {
        e.text += literal;
        s.copied += literal.size();
      }
      e.at = close + 1;
    } else if (c == '!') {
      std::size_t close = e.format.find('!', e.at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      for (std::size_t i = e.at + 1; i < close; ++i)
        if (!toggle(e.options, e.format[i])) return std::nullopt;
      e.at = close + 1;
    } else {
      break;
    }
  }
  return s;
}

unsigned char to_upper(unsigned char c) {
  return static_cast<unsigned char>(common::ascii::to_upper(static_cast<char>(c)));
}
unsigned char to_lower(unsigned char c) {
  return static_cast<unsigned char>(common::ascii::to_lower(static_cast<char>(c)));
}

enum class Offer { taken, refused, invalid };

// Offers a typed character to the current position: converted by the options (M, then L, then U),
// tested by the mask or set, converted by the mask, shown and stored.
Offer offer(Entry& e, unsigned char c) {
  const Options before = e.options;
  if (before.mixed) c = mixed_case(e.text, c);
  if (before.lower) c = to_lower(c);
  if (before.upper) c = to_upper(c);

  char mask = e.format[e.at];
  std::size_t next = e.at + 1;
  bool takes = false;
  if (mask == '<' || mask == '[') {
    std::size_t close = e.format.find(mask == '<' ? '>' : ']', e.at + 1);
    if (close == std::string_view::npos) return Offer::invalid;
    std::string_view listed = e.format.substr(e.at + 1, close - e.at - 1);
    bool listed_c = listed.find(static_cast<char>(c)) != std::string_view::npos;
    takes = mask == '<' ? listed_c : !listed_c;
    next = close + 1;
  } else {
    std::optional<bool> t = mask_takes(mask, c);
    if (!t) return Offer::invalid;
    takes = *t;
  }
  if (!takes) return Offer::refused;

  if (mask == 'L') c = to_lower(c);
  if (mask == 'U') c = to_upper(c);
  if (mask == 'M') c = mixed_case(e.text, c);
  bool hidden = before.password || mask == 'P';
  // A typed control character is shown as its glyph: one column, as the erase expects.
  e.console.write_data(std::string(1, hidden ? ' ' : static_cast<char>(c)));
  e.text += static_cast<char>(c);

  std::size_t position = e.at;
  e.at = next;
  std::optional<Stretch> s = advance(e);
  if (!s) return Offer::invalid;
  e.taken.push_back({position, before, s->shown, s->copied});
  return Offer::taken;
}

// Erases the last character taken with the literals shown behind it, and makes its position current.
void back_up(Entry& e) {
  Taken t = e.taken.back();
  e.taken.pop_back();
  std::string erase;
  for (std::size_t i = 0; i < t.shown_after + 1; ++i) erase += "\b \b";
  e.console.write(erase);
  e.text.resize(e.text.size() - t.copied_after - 1);
  e.at = t.position;
  e.options = t.options;
}

}  // namespace

int line_input(Console& console, std::string& buffer, std::string_view format) {
  Entry e{console, format};
  auto give_up = [&](int result) {
    buffer.clear();
    return result;
  };
  if (!advance(e)) return give_up(line_invalid);
  for (;;) {
    int key = console.read_key();
    if (key < 0) return give_up(line_escaped);  // nothing more will come: never wait for it
    if (key == 0) continue;
    if (key == key_escape) {
      if (e.options.escape) return give_up(line_escaped);
    } else if (key == key_enter) {
      if (e.options.enter_early || e.filled()) {
        buffer = e.text;
        return line_entered;
      }
    } else if (key == key_backspace) {
      if (!e.taken.empty()) back_up(e);
    } else if (!e.filled()) {
      if (offer(e, static_cast<unsigned char>(key)) == Offer::invalid) return give_up(line_invalid);
    }
  }
}

}  // namespace kit
