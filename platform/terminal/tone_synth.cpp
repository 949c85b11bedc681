// Square-wave synthesis for the tone player.
#include "platform/terminal/tone_synth.h"

#include <algorithm>
#include <cmath>

namespace terminal {

double tone_frequency(unsigned divisor) {
  // Any multiple of 65536 masks to 0 and so gives the lowest pitch, about 18.2 Hz; 1193 gives
  // about 1000 Hz.
  unsigned d = divisor & 0xFFFF;
  return pit_clock_hz / (d == 0 ? 65536.0 : static_cast<double>(d));
}

void square_wave(double frequency, unsigned rate, std::int16_t amplitude, double& phase,
                 std::span<std::int16_t> out) {
  // Silence leaves `phase` as it was.
  if (rate == 0 || frequency <= 0 || frequency * 2 >= rate) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  const double step = frequency / rate;
  for (std::int16_t& sample : out) {
    sample = phase < 0.5 ? amplitude : static_cast<std::int16_t>(-amplitude);
    phase += step;
    // Keeps the phase below 1: at 12000 Hz and rate 48000 the step is 0.25, two samples high, then
    // two low.
    phase -= std::floor(phase);
  }
}

}  // namespace terminal
