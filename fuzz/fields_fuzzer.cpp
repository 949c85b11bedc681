// Fuzzes the kit's field editor: a key sequence against a '#' field with a check and a numeric
// field, over the scripted platform, with F2 bound to a routine that may end or close the form.
//
// Input: byte 0 picks what F2 does; then each byte is a key from a table of the keys the editor
// knows, or (from 0xF0 up) the two bytes after it are any 16-bit key.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/check.h"
#include "kit/fields.h"
#include "kit/kit.h"
#include "kit/window.h"
#include "tests/support/scripted_platform.h"

namespace {

namespace k = kit::keys;

using fuzz::check;

constexpr std::array<kit::Key, 32> key_table = {
    '0',    '1',          '2',          '3',    '4',          '5',         '6',      '7',
    '8',    '9',          ' ',          'a',    '-',          '+',         k::enter, k::ctrl_enter,
    k::esc, k::tab,       k::shift_tab, k::up,  k::down,      k::left,     k::right, k::home,
    k::end, k::backspace, k::del,       k::ins, k::ctrl_home, k::ctrl_end, k::f2,    0x0000,
};

int leading_number(const std::string& s) {
  std::size_t i = s.find_first_not_of(' ');
  int v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  test::ScriptedPlatform platform;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] >= 0xF0 && i + 2 < size) {
      platform.key(static_cast<kit::Key>(data[i + 1] << 8 | data[i + 2]));
      i += 2;
    } else {
      platform.key(key_table[data[i] % key_table.size()]);
    }
  }

  kit::Kit kit(platform);
  kit::init_screen(kit);
  const kit::Handle form = kit::open_window(kit, 5, 10, 10, 40, 2, 0x17, 0x17);
  check(form != 0, "the form's window did not open");
  const int f2 = data[0] % 4;
  if (f2 == 1)
    kit::bind_hot_key(
        kit, k::f2, [&kit] { kit::push_key(kit, k::esc); }, 0);
  if (f2 == 2)
    kit::bind_hot_key(
        kit, k::f2, [&kit] { kit::close_window(kit); }, 0);
  if (f2 == 3) {
    // Another window comes and goes on top of the form; the form must carry on.
    kit::bind_hot_key(
        kit, k::f2,
        [&kit] {
          kit::open_window(kit, 0, 0, 8, 20, 2, 0x17, 0x17);
          kit::close_window(kit);
        },
        0);
  }

  std::string prefix = "999";
  std::string minutes = (data[0] & 0x10) ? "07" : "0";
  const std::string minutes_before = minutes;
  kit::begin_fields(kit, 0x03, 0x07);
  kit::define_field(
      kit, 0, 1, prefix, "###", kit::Conversion::none, kit::StartMode::blank,
      [](std::string_view text) { return leading_number(std::string(text)) >= 200 ? 0 : 1; }, 0);
  kit::define_field(kit, 1, 1, minutes, "##", kit::Conversion::numeric, kit::StartMode::keep, nullptr, 0);
  const kit::Screen before = kit.screen;
  const kit::detail::Rect outer = kit::detail::find_window(kit, form)->outer;

  const int result = kit::run_fields(kit);
  check(result == kit::err_none || result == kit::err_escape || result == kit::err_not_found,
        "run_fields gave an unexpected code");
  check(f2 == 2 || result != kit::err_not_found, "the form lost its window without a routine closing it");
  check(kit::Screen::contains(kit.screen.cursor_row, kit.screen.cursor_col), "the cursor is off the screen");
  if (result == kit::err_none) {
    check(prefix.size() == 3 && minutes.size() == 2, "a field's text has another length than its mask");
    for (char c : prefix) check(is_digit(c) || c == ' ', "the '#' field holds other than digits");
    check(leading_number(prefix) >= 200, "the form completed with a field its check refuses");
    check(kit::detail::right_align_number(minutes) == minutes, "the numeric field is not right-aligned");
    const std::size_t first = minutes.find_first_not_of(' ');
    check(first != std::string::npos, "the numeric field is blank");
    for (std::size_t i = first; i < minutes.size(); ++i)
      check(is_digit(minutes[i]), "the numeric field holds a non-digit");
  } else {
    check(prefix == "   ", "an ended form changed the '#' field's text");
    check(minutes == minutes_before, "an ended form changed the numeric field's text");
  }

  // Nothing but the form's own window may have changed on the screen.
  for (int r = 0; r < kit::Screen::rows; ++r)
    for (int c = 0; c < kit::Screen::cols; ++c)
      if (!outer.contains(r, c) && !(r == outer.bottom + 1 || c == outer.right + 1 || c == outer.right + 2))
        check(kit.screen.at(r, c) == before.at(r, c), "the form wrote outside its window");
  return 0;
}
