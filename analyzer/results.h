// The lookup of one prefix: the result windows, their cost tables, and the "Prefix not found!" notice.
#pragma once

#include <string_view>

#include "analyzer/tarivon.h"

namespace analyzer {

// Said where the amounts would stand when a record's band has no rates.
constexpr std::string_view no_rates_text = "No rates for this band";

void show_lookup_results(Tarivon& t, std::string_view prefix);
// Opens or reuses the centre window, writes its title and the record's rows 1 and 3; it is active after.
kit::Handle open_area_window(Tarivon& t, std::string_view area_code);
void draw_cost_table(Tarivon& t);  // rows 5 to 10 of the active window, for the current record's band
void show_prefix_not_found(Tarivon& t);

}  // namespace analyzer
