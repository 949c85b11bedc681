// Compute mode: switching it with F2, the hours-and-minutes form, and the line it writes.
#include "analyzer/compute.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analyzer/results.h"
#include "analyzer/window_look.h"
#include "common/ascii.h"

namespace analyzer {

namespace {

constexpr std::uint8_t field_attr = 0x07;
constexpr std::uint8_t editing_attr = 0x03;
constexpr int line_row = 11;

// The windows are known by the cells they cover.
kit::Handle compute_window_shown(Tarivon& t) {
  return kit::window_at(t.kit, 2, 2);
}
kit::Handle prefix_window(Tarivon& t) {
  return kit::window_at(t.kit, prefix_window_rect.top, prefix_window_rect.left);
}

void compute_on(Tarivon& t) {
  const kit::Handle before = kit::active_window(t.kit);
  if (t.compute_window != 0) {
    kit::show_window(t.kit, t.compute_window);
  } else {
    t.compute_window = kit::open_window(t.kit, 2, 2, 5, 16, window_style, window_attr, window_attr);
    if (t.compute_window == 0) return;  // no memory for it: compute mode stays off, nothing else moves
    kit::set_title(t.kit, "\xB4 Compute \xC3", kit::title_centre, window_attr);
    kit::add_shadow(t.kit, shadow_attr);
  }
  t.compute_mode = true;
  if (before != 0) kit::activate(t.kit, before);  // the prompt in progress keeps the keyboard
}

void compute_off(Tarivon& t) {
  t.compute_mode = false;
  const kit::Handle window = compute_window_shown(t);
  if (window == 0) return;
  // The form being read ends as if Esc had been pressed.
  if (window == kit::active_window(t.kit)) kit::push_key(t.kit, kit::keys::esc);
  kit::activate(t.kit, window);
  kit::hide_window(t.kit);
  if (const kit::Handle prompt = prefix_window(t)) kit::activate(t.kit, prompt);
}

int number(const std::string& text) {
  return std::atoi(text.c_str());
}

}  // namespace

void toggle_compute(Tarivon& t) {
  if (t.compute_mode)
    compute_off(t);
  else
    compute_on(t);
}

void run_compute(Tarivon& t) {
  std::string hours = "0";
  std::string minutes = "0";
  const kit::Handle window = compute_window_shown(t);
  if (window == 0) return;
  kit::activate(t.kit, window);
  while (t.compute_mode) {
    kit::clear_window(t.kit, window_attr);
    kit::print_window(t.kit, 0, 1, window_attr, " Hours: ");
    kit::print_window(t.kit, 1, 1, window_attr, " Min.: ");
    kit::begin_fields(t.kit, field_attr, editing_attr);
    kit::define_field(t.kit, 0, 9, hours, "##", kit::Conversion::numeric, kit::StartMode::keep, nullptr, 0);
    kit::define_field(t.kit, 1, 9, minutes, "##", kit::Conversion::numeric, kit::StartMode::keep, nullptr, 0);
    // Esc ends the loop; so does a form that could not run at all, rather than asking again forever.
    if (kit::run_fields(t.kit) != kit::err_none) break;
    const kit::Handle form = kit::active_window(t.kit);
    const int length = number(hours) * 60 + number(minutes);
    if (length > 0) {
      for (const AreaSlot& slot : t.slots) {
        if (slot.result_window == 0) continue;
        kit::activate(t.kit, slot.result_window);
        write_compute_line(t, tariff::price_call(t.rates, slot.band_text, length));
      }
    }
    kit::activate(t.kit, form);
  }
}

void write_compute_line(Tarivon& t, const std::optional<tariff::call_cost>& cost) {
  kit::set_window_cursor(t.kit, line_row, 0);
  kit::clear_to_eol(t.kit);
  if (!cost) {
    kit::print_centred(t.kit, line_row, window_attr, no_rates_text);
    return;
  }
  // Each period's amount, two blanks apart.
  std::string text;
  for (std::size_t p = 0; p < cost->size(); ++p) {
    char amount[64];
    std::snprintf(amount, sizeof amount, "%s$%-5.2f", p == 0 ? "" : "  ", static_cast<double>((*cost)[p]));
    text += amount;
  }
  text += ' ';
  // Right-aligned within its own length: the blanks at its end move to its start.
  const std::size_t trailing =
      text.size() - common::ascii::trim_right(text, common::ascii::white_space).size();
  text = std::string(trailing, ' ') + text.substr(0, text.size() - trailing);
  kit::print_centred(t.kit, line_row, window_attr, text);  // over 26 characters it is left out
}

}  // namespace analyzer
