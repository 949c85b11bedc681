// Tones on the sound device, or nowhere: the caller keeps the timing either way.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace terminal {

class TonePlayer {
 public:
  // Loads the sound library `library` and opens `device` on the first tone, never before: "default" is
  // the user's sound output.
  explicit TonePlayer(std::string device = "default", std::string library = "libasound.so.2");
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  // Queues `length` of the tone and returns without waiting for it to sound. False when it stays silent:
  // sound built out, no sound library, no device, or the device failed (then it is not tried again).
  bool play(unsigned divisor, std::chrono::microseconds length);
  static bool built_with_sound();

 private:
  struct Device;
  bool open();
  std::string name_;
  std::string library_;
  std::unique_ptr<Device> device_;
  bool failed_ = false;
  double phase_ = 0;
};

}  // namespace terminal
