// The PC speaker's square wave as samples: a pure function, so its pitch can be checked without a device.
#pragma once

#include <cstdint>
#include <span>

namespace terminal {

constexpr double pit_clock_hz = 1193182.0;

// The timer takes a divisor of 0 as 65536 and counts in 16 bits.
double tone_frequency(unsigned divisor);

// Fills `out` with a square wave of `frequency` at `rate` samples a second. `phase` (0 to 1) is where the
// wave stands and is carried on, so that tones written one after another join without a click. A pitch at
// or above half the rate cannot be sampled and gives silence.
void square_wave(double frequency, unsigned rate, std::int16_t amplitude, double& phase,
                 std::span<std::int16_t> out);

}  // namespace terminal
