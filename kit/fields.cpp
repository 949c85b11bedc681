// The field editor: defining masked fields and running the form over them.
#include "kit/fields.h"

#include <algorithm>
#include <cctype>

#include "common/ascii.h"
#include "kit/window.h"

namespace kit {

using namespace detail;

namespace {

using common::ascii::is_digit;

// Data entry works on copies: begin_fields ties a new group to the active window, define_field
// appends fields to it, and run_fields takes the group out of the Kit and edits the field buffers
// until Esc, a closed window or a completed form ends the loop. Editor holds the current field and
// cursor position, and the keys that move between fields do so only once verify has passed the one
// being left. The callers' strings receive the buffers only after every field has passed.
bool all_blank(std::string_view s) {
  return common::ascii::trim(s, common::ascii::spaces).empty();
}

// The mask character a position must satisfy once the field is checked; unlike typing, a blank
// does not pass a '#' position of a field that holds anything.
bool mask_holds(char m, char c) {
  switch (m) {
    case '#':
      return is_digit(c);
    case '9':
      return is_digit(c) || c == '+' || c == '-';
    case 'A':
      // The cast matters: isalpha is undefined for a negative char, which a character above 0x7F
      // can be.
      return std::isalpha(static_cast<unsigned char>(c)) != 0;
    default:
      return true;
  }
}

void draw_field(Kit& kit, Window& w, const Field& f, std::uint8_t attr) {
  for (std::size_t i = 0; i < f.buffer.size(); ++i)
    put_interior(kit, w, f.row, f.col + static_cast<int>(i), {static_cast<std::uint8_t>(f.buffer[i]), attr});
}

// The mask check and then the caller's check. 0 passes, else the 1-based position to go to.
int verify(Field& f) {
  // Realigning changes the buffer, so callers redraw the field afterwards.
  if (f.conversion == Conversion::numeric) f.buffer = right_align_number(f.buffer);
  const std::string_view text = f.buffer;
  if (!all_blank(text)) {
    // A numeric field's leading blanks are its alignment, not a gap.
    const std::size_t from = f.conversion == Conversion::numeric ? text.find_first_not_of(' ') : 0;
    for (std::size_t i = from; i < text.size(); ++i)
      if (!mask_holds(f.mask[i], text[i])) return static_cast<int>(i) + 1;
  }
  if (f.check) {
    const int n = f.check(text);
    // A position outside the field falls back to the first character: in a field of 5, an answer
    // of 9 becomes 1.
    if (n != 0) return n < 1 || n > static_cast<int>(text.size()) ? 1 : n;
  }
  return 0;
}

// Keys that carry a control character act alike whatever their scan byte.
Key normalise(Key key) {
  // A bare 0x000D, for instance, becomes keys::enter. Shift-Tab has character byte 0 and so is not
  // mistaken for Tab.
  switch (key_char(key)) {
    case 0x1B:
      return keys::esc;
    case 0x0D:
      return keys::enter;
    case 0x0A:
      return keys::ctrl_enter;
    case 0x08:
      return keys::backspace;
    case 0x09:
      return keys::tab;
    default:
      return key;
  }
}

// Needs a group with at least one field. pos stays within 0 to length() - 1, and edits keep each
// buffer as long as its mask, so both can be indexed by pos unchecked.
struct Editor {
  Kit& kit;
  FieldGroup& group;
  std::size_t current = 0;
  int pos = 0;
  bool insert = false;

  Field& field() { return group.fields[current]; }
  int length() { return static_cast<int>(field().buffer.size()); }
  // Looked up by handle each time, because a routine run during a key read may close the window
  // and leave a stored pointer dangling.
  Window* window() { return find_window(kit, group.window); }

  void draw(std::size_t i, std::uint8_t attr) {
    if (Window* w = window()) draw_field(kit, *w, group.fields[i], attr);
  }
  void move_to(std::size_t i) {
    draw(current, group.idle_attr);
    current = i;
    pos = 0;
    draw(current, group.edit_attr);
  }
  std::size_t next() const { return (current + 1) % group.fields.size(); }
  // The size is added before subtracting so the unsigned index cannot wrap: with 3 fields, 0 goes
  // to (0 + 3 - 1) % 3 = 2.
  std::size_t previous() const { return (current + group.fields.size() - 1) % group.fields.size(); }

  // Checks the field being left; on failure the cursor goes where the check says.
  bool leave() {
    const int bad = verify(field());
    // Drawn whether or not the check passed, since verify may have realigned the number.
    draw(current, group.edit_attr);
    if (bad == 0) return true;
    pos = bad - 1;
    return false;
  }
  // Every field must pass before the form completes; the first that does not takes the cursor.
  bool complete() {
    for (std::size_t i = 0; i < group.fields.size(); ++i) {
      // The current field has just passed leave(), so its check is not run twice.
      if (i == current) continue;
      const int bad = verify(group.fields[i]);
      if (bad != 0) {
        move_to(i);
        pos = bad - 1;
        return false;
      }
      draw(i, group.idle_attr);
    }
    return true;
  }
  void place_cursor_on_field() {
    Window* w = window();
    if (!w) return;
    const Rect in = w->interior();
    const int row = in.top + field().row, col = in.left + field().col + pos;
    if (Screen::contains(row, col)) {
      kit.screen.cursor_row = row;
      kit.screen.cursor_col = col;
    }
    kit.screen.cursor_visible = true;
    kit.screen.cursor_shape = insert ? CursorShape::insert : CursorShape::normal;
  }
  // Only the typed character is tested here; characters that an insert shifts right meet their new
  // mask positions in verify. Filling the last position leaves the field as Tab would, and from
  // the last field that wraps to the first without completing the form.
  void type(char c) {
    Field& f = field();
    if (!mask_accepts(f.mask[static_cast<std::size_t>(pos)], c)) return;
    if (insert) {
      if (f.buffer.back() != ' ') return;  // inserting would push a character out of the field
      f.buffer.insert(static_cast<std::size_t>(pos), 1, c);
      f.buffer.pop_back();
    } else {
      f.buffer[static_cast<std::size_t>(pos)] = c;
    }
    if (pos + 1 < length()) {
      ++pos;
      draw(current, group.edit_attr);
      return;
    }
    if (leave()) move_to(next());
  }
  void end_of_text() {
    const std::size_t last = field().buffer.find_last_not_of(' ');
    // The cursor goes just after the text but stays inside the field: "ab   " gives 2, a full
    // field of 5 gives 4.
    pos = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, length() - 1);
  }
};

}  // namespace

namespace detail {

std::string right_align_number(std::string_view text) {
  const std::size_t width = text.size();
  std::string_view number = common::ascii::trim(text, common::ascii::spaces);
  // An empty number becomes a zero in the last position, so a numeric field never stays blank.
  if (number.empty()) return width == 0 ? std::string() : std::string(width - 1, ' ') + '0';
  std::string sign;
  if (number.front() == '-' || number.front() == '+') {
    sign = number.front() == '-' ? "-" : "";
    number.remove_prefix(1);
  }
  // A lone sign or any non-digit returns the text untouched.
  if (number.empty() || !std::all_of(number.begin(), number.end(), is_digit)) return std::string(text);
  const std::size_t nonzero = number.find_first_not_of('0');
  std::string digits = nonzero == std::string_view::npos ? "0" : std::string(number.substr(nonzero));
  if (digits == "0") sign.clear();
  std::string shown = sign + digits;
  // The width cannot underflow, as signs and zeros are only ever removed: "-007" becomes "  -7",
  // and "-0" becomes "   0"[...]
  return std::string(width - shown.size(), ' ') + shown;
}

bool mask_accepts(char m, char c) {
  if (c == ' ') return true;
  // Needed for free mask positions, where mask_holds would let a control character through.
  if (static_cast<unsigned char>(c) < 0x20) return false;
  return mask_holds(m, c);
}

}  // namespace detail

int begin_fields(Kit& kit, std::uint8_t idle_attr, std::uint8_t edit_attr) {
  Window* w = active(kit);
  if (!w) return kit.error = err_stack_empty;
  // Replaces any group still being defined, along with its fields.
  kit.fields = std::make_unique<FieldGroup>();
  kit.fields->window = w->handle;
  // Mapped before the comparison below, which must see the attributes as shown: if both come out
  // as 0x07, idle becomes 0x70.
  kit.fields->idle_attr = map_attr(kit, idle_attr);
  kit.fields->edit_attr = map_attr(kit, edit_attr);
  // Monochrome mapping folds most colour pairs into one attribute; the field being edited must
  // still stand out, so the others are then shown reversed.
  if (kit.mono && kit.fields->idle_attr == kit.fields->edit_attr)
    kit.fields->idle_attr = static_cast<std::uint8_t>((kit.fields->idle_attr & 0x80) | 0x70);
  return kit.error = err_none;
}

int define_field(Kit& kit, int row, int col, std::string& text, std::string_view mask, Conversion conversion,
                 StartMode mode, FieldCheck check, int help) {
  if (!kit.fields) return kit.error = err_stack_empty;
  Window* w = find_window(kit, kit.fields->window);
  if (!w) return kit.error = err_not_found;
  const int length = static_cast<int>(mask.size());
  if (length == 0 || row < 0 || col < 0 || row >= w->interior_rows() || col + length > w->interior_cols())
    return kit.error = err_coordinates;

  Field f;
  f.row = row;
  f.col = col;
  f.text = &text;
  f.mask = std::string(mask);
  f.conversion = conversion;
  f.check = std::move(check);
  f.help = help;
  // This writes to the caller's string at once, so it is blank even if the form later ends with
  // Esc.
  if (mode == StartMode::blank) text.assign(mask.size(), ' ');
  // Cut or padded to the mask: with 4 positions, "abcdef" gives "abcd" and "ab" gives "ab  ".
  f.buffer = text.substr(0, mask.size());
  f.buffer.resize(mask.size(), ' ');
  if (conversion == Conversion::numeric) f.buffer = right_align_number(f.buffer);
  // Taken after alignment, so Esc brings back exactly what was first drawn.
  f.start = f.buffer;
  draw_field(kit, *w, f, kit.fields->idle_attr);
  kit.fields->fields.push_back(std::move(f));
  return kit.error = err_none;
}

int run_fields(Kit& kit) {
  if (!kit.fields || kit.fields->fields.empty()) return kit.error = err_not_found;
  if (!find_window(kit, kit.fields->window)) return kit.error = err_not_found;
  // The group stays with this run even if a routine called from it begins another.
  std::unique_ptr<FieldGroup> group = std::move(kit.fields);
  const bool was_visible = kit.screen.cursor_visible;
  const CursorShape was_shape = kit.screen.cursor_shape;

  Editor ed{kit, *group};
  ed.draw(0, group->edit_attr);
  // Negative means still editing; every outcome is an error code of 0 or more.
  int result = -1;
  while (result < 0) {
    // Must precede read_key, which presents the screen while it waits.
    ed.place_cursor_on_field();
    const Key key = normalise(read_key(kit));
    if (!ed.window()) {  // a hot-key routine closed the form's window
      result = err_not_found;
      break;
    }
    Field& f = ed.field();
    switch (key) {
      case keys::esc:
        for (std::size_t i = 0; i < group->fields.size(); ++i) {
          group->fields[i].buffer = group->fields[i].start;
          ed.draw(i, group->idle_attr);
        }
        result = err_escape;
        break;
      case keys::enter:
      case keys::ctrl_enter:
        // Typing overwrites from the left, so old digits may remain beyond the cursor. Typing 12
        // over "   0" gives "12 0", which the mask check would refuse; clearing from position 2
        // leaves "12  ", aligned to "  12". At position 0 the number is kept.
        if (f.conversion == Conversion::numeric && ed.pos > 0)
          std::fill(f.buffer.begin() + ed.pos, f.buffer.end(), ' ');
        if (!ed.leave()) break;
        if (key == keys::ctrl_enter || ed.current + 1 == group->fields.size()) {
          if (ed.complete()) {
            // Copying waits until all fields have passed, so a refused form changes no caller's
            // string. Each string receives its full mask width, trailing blanks included.
            for (std::size_t i = 0; i < group->fields.size(); ++i) {
              *group->fields[i].text = group->fields[i].buffer;
              ed.draw(i, group->idle_attr);
            }
            result = err_none;
          }
        } else {
          ed.move_to(ed.next());
        }
        break;
      case keys::tab:
      case keys::down:
        if (ed.leave()) ed.move_to(ed.next());
        break;
      case keys::shift_tab:
      case keys::up:
        if (ed.leave()) ed.move_to(ed.previous());
        break;
      case keys::ctrl_home:
        if (ed.leave()) ed.move_to(0);
        break;
      case keys::ctrl_end:
        if (ed.leave()) ed.move_to(group->fields.size() - 1);
        break;
      case keys::left:
        if (ed.pos > 0) --ed.pos;
        break;
      case keys::right:
        if (ed.pos + 1 < ed.length()) ++ed.pos;
        break;
      case keys::home:
        ed.pos = 0;
        break;
      case keys::end:
        ed.end_of_text();
        break;
      case keys::backspace:
        if (ed.pos > 0) {
          --ed.pos;
          f.buffer.erase(static_cast<std::size_t>(ed.pos), 1);
          // The blank added at the end keeps the buffer at mask length.
          f.buffer.push_back(' ');
          ed.draw(ed.current, group->edit_attr);
        }
        break;
      case keys::del:
        f.buffer.erase(static_cast<std::size_t>(ed.pos), 1);
        f.buffer.push_back(' ');
        ed.draw(ed.current, group->edit_attr);
        break;
      case keys::ins:
        // The mode carries over from field to field.
        ed.insert = !ed.insert;
        break;
      default:
        // The range test uses the unsigned byte, as a char above 0x7F may be negative; function
        // keys carry 0 and are ignored.
        if (const char c = static_cast<char>(key_char(key)); key_char(key) >= 0x20) ed.type(c);
        break;
    }
  }
  kit.screen.cursor_visible = was_visible;
  kit.screen.cursor_shape = was_shape;
  return kit.error = result;
}

}  // namespace kit
