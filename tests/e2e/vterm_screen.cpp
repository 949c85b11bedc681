// libvterm behind a small value-returning interface, with the terminal properties it reports kept.
#include "tests/e2e/vterm_screen.h"

#include <vterm.h>

#include <cstring>

#include "common/utf8.h"

namespace test {

namespace {

// Default is tested first because libvterm flags it beside the colour's own type, so such a colour
// would otherwise come out as indexed or RGB. Fields outside the chosen kind stay zero, which lets
// operator== compare two results member by member.
Colour colour_of(const VTermColor& c, bool foreground) {
  Colour out;
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return out;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    out.kind = Colour::indexed;
    out.index = c.indexed.idx;
  } else {
    out.kind = Colour::rgb;
    out.r = c.rgb.red;
    out.g = c.rgb.green;
    out.b = c.rgb.blue;
  }
  return out;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermScreen::on_output, this);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table rather than a copy, so the table must outlive every
  // screen. The object itself travels separately, as the user pointer.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    // Adapts libvterm's types to the int and void* of the header, which then needn't include
    // vterm.h.
    cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      return VtermScreen::on_settermprop(prop, val, user);
    };
    cb.bell = &VtermScreen::on_bell;
    return cb;
  }();
  vterm_screen_set_callbacks(screen, &callbacks, this);
  // Without this libvterm has no second buffer and ignores a program's switch to the alternate
  // screen.
  vterm_screen_enable_altscreen(screen, 1);
  // Comes after the callbacks are set, so the cursor properties that the reset establishes reach
  // this object.
  vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

void VtermScreen::set_utf8(bool utf8) {
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
}

// A sequence may be split between calls, as the parser keeps its state. Replies reach replies_
// during the write.
void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

void VtermScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

std::string VtermScreen::take_replies() {
  std::string r;
  r.swap(replies_);
  return r;
}

CellView VtermScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  VTermScreen* screen = vterm_obtain_screen(vt_);
  // The return value can be ignored: c starts zeroed, so a position off the screen reads as a
  // blank.
  vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
  CellView v;
  v.ch = c.chars[0] ? static_cast<char32_t>(c.chars[0]) : U' ';
  // An 'e' with a combining accent gives ch 'e' but both code points in text. The count is tested
  // first, since a full array has no terminating zero.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) common::append_utf8(v.text, c.chars[i]);
  // Keeps an empty cell one column wide in row_text().
  if (v.text.empty()) v.text.push_back(' ');
  v.fg = colour_of(c.fg, true);
  v.bg = colour_of(c.bg, false);
  v.bold = c.attrs.bold;
  v.blink = c.attrs.blink;
  v.reverse = c.attrs.reverse;
  // The attribute is a style number, so double and curly underlines count too.
  v.underline = c.attrs.underline != 0;
  return v;
}

std::string VtermScreen::row_text(int row) const {
  std::string out;
  for (int col = 0; col < cols_; ++col) out += cell(row, col).text;
  return out;
}

std::string VtermScreen::text() const {
  std::string out;
  for (int row = 0; row < rows_; ++row) out += row_text(row) + '\n';
  return out;
}

int VtermScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtermScreen::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

int VtermScreen::on_settermprop(int prop, void* val, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  auto* v = static_cast<VTermValue*>(val);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = v->boolean;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursor_blink_ = v->boolean;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alt_screen_ = v->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = v->number == VTERM_PROP_CURSORSHAPE_BLOCK       ? CursorShape::block
                            : v->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::underline
                            : v->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT  ? CursorShape::bar
                                                                            : CursorShape::unknown;
      break;
    default:
      break;
  }
  return 1;
}

int VtermScreen::on_bell(void* user) {
  ++static_cast<VtermScreen*>(user)->bells_;
  return 1;
}

// The bytes aren't NUL-terminated, and one answer may arrive in several calls, hence the append.
void VtermScreen::on_output(const char* s, std::size_t len, void* user) {
  static_cast<VtermScreen*>(user)->replies_.append(s, len);
}

}  // namespace test
