// The screen furniture: start-up copy, splash, main screen with its bars, clock, database window.
#include "analyzer/screens.h"

#include "analyzer/explode.h"
#include "analyzer/window_look.h"
#include "tariff/area_codes.h"

namespace analyzer {

namespace {

constexpr std::uint8_t splash_attr = 0x1F;
constexpr std::uint8_t bar_attr = 0x30;
constexpr std::uint8_t key_attr = 0x4F;
constexpr std::uint8_t light_shade = 0xB0;

constexpr kit::Ticks splash_ticks = 45;
constexpr kit::Ticks databases_ticks = 120;

static_assert(notice_line.size() == 53);
static_assert(1 + notice_line.size() <= 56, "the notice must end before the key legend");

}  // namespace

void save_and_clear_screen(Tarivon& t) {
  t.saved_screen = kit::save_screen(t.kit);
  kit::clear_screen(t.kit, kit::attr_under_cursor(t.kit));
}

void restore_startup_screen(Tarivon& t) {
  if (t.saved_screen) kit::restore_screen(t.kit, std::move(t.saved_screen));
}

void draw_splash(Tarivon& t) {
  kit::clear_screen(t.kit, splash_attr);
  kit::hide_cursor(t.kit);
  for (int row = 0; row < banner_rows; ++row)
    kit::print_at(t.kit, 7 + row, 0, splash_attr, banner()[static_cast<std::size_t>(row)]);
  kit::print_at(t.kit, 18, 13, splash_attr, notice_line);
}

void splash_pause(Tarivon& t) {
  kit::wait_key_timed(t.kit, splash_ticks);
}

void draw_main_screen(Tarivon& t) {
  kit::clear_screen(t.kit, 0x07);
  kit::fill_rect(t.kit, 0, 0, 24, 79, light_shade, 0x0F);
  kit::fill_rect(t.kit, 0, 0, 0, 79, ' ', bar_attr);
  kit::fill_rect(t.kit, 24, 0, 24, 79, ' ', bar_attr);
  kit::print_at(t.kit, 0, 62, bar_attr, kit::date_string(t.kit, kit::date_long));
  kit::print_at(t.kit, 0, 1, bar_attr, "TARIVON --[Veltrania Phone Call Cost Analyzer]--");
  kit::print_at(t.kit, 24, 1, bar_attr, notice_line);
  kit::print_at(t.kit, 24, 56, key_attr, "F2");
  kit::print_at(t.kit, 24, 59, bar_attr, "Compute");
  kit::print_at(t.kit, 24, 67, key_attr, "Esc");
  kit::print_at(t.kit, 24, 70, bar_attr, " to Exit");
  kit::show_cursor(t.kit);
}

void show_clock(Tarivon& t) {
  kit::print_at(t.kit, 0, 52, bar_attr, kit::time_string(t.kit, kit::time_hh_mm_ss));
}

std::string database_line(const AreaSlot& slot) {
  if (slot.database_name.empty()) return slot.area_code + " = none";
  return slot.area_code + " Database = " + slot.database_name;
}

// The window's interior has five rows: a blank one, then a row for each area code.
constexpr int databases_rows = 5;
static_assert(tariff::area_count < databases_rows, "the Current Databases window needs a row more");

void show_databases(Tarivon& t) {
  // Without memory for its record the window is left out: nothing to show, nothing to wait for.
  if (explode_window(t, 2, 25, 8, 55, window_style, window_attr, window_attr) == 0) return;
  kit::set_title(t.kit, "\xB4 Current Databases \xC3", kit::title_centre, window_attr);
  kit::add_shadow(t.kit, shadow_attr);
  kit::hide_cursor(t.kit);
  // A line too long for the 29 columns is left out by the kit; its row stays blank.
  for (int i = 0; i < static_cast<int>(tariff::area_count); ++i)
    kit::print_centred(t.kit, 1 + i, window_attr, database_line(slot_in_file_order(t, i)));
  kit::wait_key_timed(t.kit, databases_ticks);
  implode_window(t);
}

}  // namespace analyzer
