// Compute mode: the F2 switch, the Compute window with its hours-and-minutes form, the Compute line.
#pragma once

#include <optional>

#include "analyzer/tarivon.h"
#include "tariff/pricing.h"

namespace analyzer {

void toggle_compute(Tarivon& t);  // the F2 hot key, run from inside whatever key wait is in progress
void run_compute(Tarivon& t);     // the form, until Esc or F2
// The cost of the call on the last row of the active window; nothing means the band has no rates.
void write_compute_line(Tarivon& t, const std::optional<tariff::call_cost>& cost);

}  // namespace analyzer
