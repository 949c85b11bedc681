// Tones through ALSA, whose library is loaded when the first tone is to sound: loading it with the
// program would cost every start about half a millisecond before the first screen, and a machine
// without it plays nothing. Every failure is silent: it must never reach the screen or stderr.
#include <alsa/asoundlib.h>
#include <dlfcn.h>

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

// The library's functions the player calls, typed by the header's own declarations.
struct Alsa {
  decltype(&snd_lib_error_set_handler) lib_error_set_handler;
  decltype(&snd_pcm_open) pcm_open;
  decltype(&snd_pcm_nonblock) pcm_nonblock;
  decltype(&snd_pcm_set_params) pcm_set_params;
  decltype(&snd_pcm_sw_params_malloc) sw_params_malloc;
  decltype(&snd_pcm_sw_params_current) sw_params_current;
  decltype(&snd_pcm_sw_params_set_start_threshold) sw_params_set_start_threshold;
  decltype(&snd_pcm_sw_params) sw_params;
  decltype(&snd_pcm_sw_params_free) sw_params_free;
  decltype(&snd_pcm_writei) pcm_writei;
  decltype(&snd_pcm_recover) pcm_recover;
  decltype(&snd_pcm_drain) pcm_drain;
  decltype(&snd_pcm_close) pcm_close;
};

template <class F>
bool look_up(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

// The library's functions, or false when it is not there or lacks one. It stays loaded: the device
// it opened may still be draining when the program ends.
bool load_alsa(const std::string& library_name, Alsa& a) {
  void* l = dlopen(library_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!l) return false;
  const bool all = look_up(l, "snd_lib_error_set_handler", a.lib_error_set_handler) &&
                   look_up(l, "snd_pcm_open", a.pcm_open) && look_up(l, "snd_pcm_nonblock", a.pcm_nonblock) &&
                   look_up(l, "snd_pcm_set_params", a.pcm_set_params) &&
                   look_up(l, "snd_pcm_sw_params_malloc", a.sw_params_malloc) &&
                   look_up(l, "snd_pcm_sw_params_current", a.sw_params_current) &&
                   look_up(l, "snd_pcm_sw_params_set_start_threshold", a.sw_params_set_start_threshold) &&
                   look_up(l, "snd_pcm_sw_params", a.sw_params) &&
                   look_up(l, "snd_pcm_sw_params_free", a.sw_params_free) &&
                   look_up(l, "snd_pcm_writei", a.pcm_writei) &&
                   look_up(l, "snd_pcm_recover", a.pcm_recover) && look_up(l, "snd_pcm_drain", a.pcm_drain) &&
                   look_up(l, "snd_pcm_close", a.pcm_close);
  if (!all) dlclose(l);
  return all;
}

}  // namespace

struct TonePlayer::Device {
  Alsa alsa{};
  snd_pcm_t* pcm = nullptr;
  ~Device() {
    if (!pcm) return;
    alsa.pcm_drain(pcm);  // the last tone still in the buffer is heard to its end
    alsa.pcm_close(pcm);
  }
};

TonePlayer::TonePlayer(std::string device, std::string library)
    : name_(std::move(device)), library_(std::move(library)) {}
TonePlayer::~TonePlayer() = default;

bool TonePlayer::built_with_sound() {
  return true;
}

bool TonePlayer::open() {
  auto d = std::make_unique<Device>();
  if (!load_alsa(library_, d->alsa)) return false;
  const Alsa& a = d->alsa;
  a.lib_error_set_handler(&quiet_alsa_errors);
  // Non-blocking open: a device held by another program fails at once instead of hanging the tone.
  if (a.pcm_open(&d->pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    d->pcm = nullptr;
    return false;
  }
  snd_pcm_sw_params_t* sw = nullptr;
  bool ok = a.pcm_nonblock(d->pcm, 0) == 0 &&
            a.pcm_set_params(d->pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, sample_rate, 1,
                             latency_us) == 0 &&
            a.sw_params_malloc(&sw) == 0;
  // A tone shorter than the buffer must start at once, not when the buffer is full.
  if (ok)
    ok = a.sw_params_current(d->pcm, sw) == 0 && a.sw_params_set_start_threshold(d->pcm, sw, 1) == 0 &&
         a.sw_params(d->pcm, sw) == 0;
  if (sw) a.sw_params_free(sw);
  if (!ok) return false;
  device_ = std::move(d);
  return true;
}

bool TonePlayer::play(unsigned divisor, std::chrono::microseconds length) {
  if (failed_) return false;
  if (!device_ && !open()) {
    failed_ = true;
    return false;
  }
  auto frames = static_cast<std::size_t>(length.count() * static_cast<long long>(sample_rate) / 1000000);
  if (frames == 0) return true;
  std::vector<std::int16_t> samples(frames);
  square_wave(tone_frequency(divisor), sample_rate, amplitude, phase_, samples);
  const Alsa& a = device_->alsa;
  snd_pcm_t* pcm = device_->pcm;
  std::size_t done = 0;
  while (done < frames) {
    snd_pcm_sframes_t n = a.pcm_writei(pcm, samples.data() + done, frames - done);
    if (n < 0) n = a.pcm_recover(pcm, static_cast<int>(n), 1);  // the gap between tones ran the buffer dry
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
