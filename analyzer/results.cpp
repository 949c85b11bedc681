// Result windows: searching the three databases, placing and filling one window per find, the notice.
#include "analyzer/results.h"

#include <array>
#include <cstdio>
#include <string>

#include "analyzer/compute.h"
#include "analyzer/explode.h"
#include "analyzer/frame.h"
#include "analyzer/window_look.h"
#include "tariff/pricing.h"
#include "tariff/shown_field.h"

namespace analyzer {

namespace {

constexpr std::uint8_t notice_attr = 0x47;
constexpr kit::Ticks notice_ticks = 91;
constexpr int no_rates_row = 8;  // the middle of the cost rows

// The cells by which the windows are found: a window at the centre, the centre window's corner,
// the left and the right position.
struct CellAt {
  int row, col;
};
constexpr CellAt centre_top{7, 40};
constexpr CellAt centre_corner{7, 27};
constexpr CellAt left_cell{7, 5};
constexpr CellAt right_cell{7, 55};

// The cost table's layout: where each period's name stands in the heading, over the amounts of
// its column. A period more needs a place here, in a window 26 characters wide inside.
constexpr std::array<std::size_t, tariff::period_count> heading_columns = {7, 15, 22};
constexpr std::size_t heading_width = 24;

std::string cost_heading() {
  std::string line(heading_width, ' ');
  line.replace(1, 4, "MIN.");
  for (std::size_t p = 0; p < heading_columns.size(); ++p)
    line.replace(heading_columns[p], tariff::period_names[p].size(), tariff::period_names[p]);
  return line;
}

// A row of the table: the minutes, then each period's amount, three blanks apart.
std::string cost_row(int minutes, const tariff::call_cost& cost) {
  char part[64];
  std::snprintf(part, sizeof part, "\n%2d:", minutes);
  std::string row = part;
  for (std::size_t p = 0; p < cost.size(); ++p) {
    std::snprintf(part, sizeof part, "%s$%-4.2f", p == 0 ? " " : "   ", static_cast<double>(cost[p]));
    row += part;
  }
  return row;
}

kit::Handle window_at(Tarivon& t, CellAt c) {
  return kit::window_at(t.kit, c.row, c.col);
}

// A side window of the previous lookup goes with the plain close.
void close_window_at(Tarivon& t, CellAt c) {
  if (const kit::Handle h = window_at(t, c)) {
    kit::activate(t.kit, h);
    kit::close_window(t.kit);
    forget_explode_record(t, h);
  }
}

}  // namespace

kit::Handle open_area_window(Tarivon& t, std::string_view area_code) {
  std::string title = "\xB4 A.C. ";
  title += area_code;
  title += " \xC3";
  if (window_at(t, centre_top) != 0) {
    kit::activate(t.kit, window_at(t, centre_corner));
  } else {
    if (explode_window(t, 7, 27, 20, 54, window_style, window_attr, window_attr) == 0)
      window_failure(t, exit_fatal);
    kit::add_shadow(t.kit, shadow_attr);
  }
  kit::set_title(t.kit, title, kit::title_centre, window_attr);
  kit::clear_window(t.kit, window_attr);
  kit::set_window_cursor(t.kit, 1, 1);
  const common::PrefixRecord& r = t.current_record;
  kit::window_printf(t.kit, " Prefix: %s   Band: %s", std::string(tariff::prefix_text(r)).c_str(),
                     std::string(tariff::band_text(r)).c_str());
  const std::string city = "City: " + std::string(tariff::locality_text(r));
  kit::print_centred(t.kit, 3, window_attr, city);  // over 26 characters it is left out
  return window_at(t, centre_corner);
}

void draw_cost_table(Tarivon& t) {
  const char band = t.current_record.band[0];
  // A character that is no band has no rates.
  if (!tariff::is_band(band)) {
    kit::print_centred(t.kit, no_rates_row, window_attr, no_rates_text);
    return;
  }
  kit::set_window_cursor(t.kit, 5, 0);
  kit::window_printf(t.kit, "%s", cost_heading().c_str());
  for (const int minutes : tariff::table_minutes)
    kit::window_printf(t.kit, "%s", cost_row(minutes, *tariff::price_call(t.rates, band, minutes)).c_str());
}

void show_prefix_not_found(Tarivon& t) {
  kit::hide_cursor(t.kit);
  const kit::Handle notice = explode_window(t, 2, 57, 5, 77, window_style, notice_attr, notice_attr);
  if (notice == 0) {
    // No memory for its record: the notice is left out and the prompt comes back at once.
    kit::show_cursor(t.kit);
    return;
  }
  kit::add_shadow(t.kit, shadow_attr);
  kit::print_window(t.kit, 0, 1, notice_attr, "Prefix not found!");
  kit::print_window(t.kit, 1, 1, notice_attr, "Any key to return.");
  kit::wait_key_timed(t.kit, notice_ticks);
  // F2 during the wait may have handed the top to the prefix-entry window; the notice must be
  // the window that goes.
  kit::activate(t.kit, notice);
  implode_window(t);
  kit::show_cursor(t.kit);
}

// The places of the result windows: the first find goes left, the second right, the third stays
// in the centre; a fourth would open over the third.
constexpr std::size_t result_places = 3;
static_assert(tariff::area_count <= result_places, "the result windows have no place for another area code");

void show_lookup_results(Tarivon& t, std::string_view prefix) {
  close_window_at(t, right_cell);
  close_window_at(t, left_cell);
  for (AreaSlot& slot : t.slots) {
    if (!common::find_prefix(prefix, slot.database_name, t.current_record, t.config_directory)) continue;
    ++t.match_count;
    if (t.match_count == 2) kit::slide_window(t.kit, 7, 1);  // the first find goes left
    slot.result_window = open_area_window(t, slot.area_code);
    slot.band_text = t.current_record.band[0];
    if (t.match_count == 2) kit::slide_window(t.kit, 7, 50);  // the second goes right
    draw_cost_table(t);
  }
  if (t.match_count == 0)
    show_prefix_not_found(t);
  else if (t.compute_mode)
    run_compute(t);
}

}  // namespace analyzer
