// Tones when the program is built without sound: nothing is played; the caller keeps the timing.
#include "platform/terminal/tone_player.h"

namespace terminal {

struct TonePlayer::Device {};

TonePlayer::TonePlayer(std::string device) : name_(std::move(device)) {}
TonePlayer::~TonePlayer() = default;

bool TonePlayer::built_with_sound() {
  return false;
}

bool TonePlayer::play(unsigned, std::chrono::microseconds) {
  return false;
}

}  // namespace terminal
