// Tones when the program is built without sound: nothing is played; the caller keeps the timing.
#include "platform/terminal/tone_player.h"

namespace terminal {

struct TonePlayer::Device {};

TonePlayer::TonePlayer(std::string device, std::string library)
    : name_(std::move(device)), library_(std::move(library)) {}
TonePlayer::~TonePlayer() = default;

bool TonePlayer::built_with_sound() {
  return false;
}

bool TonePlayer::open() {
  return false;
}

bool TonePlayer::play(unsigned, std::chrono::microseconds) {
  return false;
}

}  // namespace terminal
