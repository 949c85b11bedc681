// Tones through ALSA. Every failure is silent: a missing device must never reach the screen or stderr.
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <vector>

#include "platform/terminal/tone_player.h"
#include "platform/terminal/tone_synth.h"

namespace terminal {

namespace {

constexpr unsigned sample_rate = 48000;
constexpr unsigned latency_us = 30000;
constexpr std::int16_t amplitude = 6000;

void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

struct TonePlayer::Device {
  snd_pcm_t* pcm = nullptr;
  ~Device() {
    if (!pcm) return;
    snd_pcm_drain(pcm);  // the last tone still in the buffer is heard to its end
    snd_pcm_close(pcm);
  }
};

TonePlayer::TonePlayer(std::string device) : name_(std::move(device)) {}
TonePlayer::~TonePlayer() = default;

bool TonePlayer::built_with_sound() {
  return true;
}

bool TonePlayer::play(unsigned divisor, std::chrono::microseconds length) {
  if (failed_) return false;
  if (!device_) {
    snd_lib_error_set_handler(&quiet_alsa_errors);
    auto d = std::make_unique<Device>();
    // Non-blocking open: a device held by another program fails at once instead of hanging the tone.
    if (snd_pcm_open(&d->pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      d->pcm = nullptr;
      failed_ = true;
      return false;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    bool ok = snd_pcm_nonblock(d->pcm, 0) == 0 &&
              snd_pcm_set_params(d->pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sample_rate, 1,
                                 latency_us) == 0 &&
              snd_pcm_sw_params_malloc(&sw) == 0;
    // A tone shorter than the buffer must start at once, not when the buffer is full.
    if (ok)
      ok = snd_pcm_sw_params_current(d->pcm, sw) == 0 &&
           snd_pcm_sw_params_set_start_threshold(d->pcm, sw, 1) == 0 && snd_pcm_sw_params(d->pcm, sw) == 0;
    if (sw) snd_pcm_sw_params_free(sw);
    if (!ok) {
      failed_ = true;
      return false;
    }
    device_ = std::move(d);
  }
  auto frames = static_cast<std::size_t>(length.count() * static_cast<long long>(sample_rate) / 1000000);
  if (frames == 0) return true;
  std::vector<std::int16_t> samples(frames);
  square_wave(tone_frequency(divisor), sample_rate, amplitude, phase_, samples);
  snd_pcm_t* pcm = device_->pcm;
  std::size_t done = 0;
  while (done < frames) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, frames - done);
    if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);  // the gap between tones ran the buffer dry
    if (n < 0) {
      failed_ = true;
      device_.reset();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace terminal
