// What the terminal platform holds between calls.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "kit/screen.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_platform.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/tone_player.h"
#include "platform/tty/key_decoder.h"
#include "platform/tty/session.h"

namespace terminal {

using Clock = std::chrono::steady_clock;

struct TerminalPlatform::State {
  // the terminal
  int out_fd = -1;       // the controlling terminal: screen output and its modes
  int in_fd = -1;        // a second, non-blocking descriptor of it for reading keys
  tty::Session session;  // the modes as the shell had them, the signals, giving the terminal back
  TermCaps caps;
  bool stdout_is_screen = false;
  bool stderr_is_screen = false;

  // drawing
  kit::Screen wanted;      // the last screen the program presented
  bool presented = false;  // none yet: a blank screen would only be written to be written over
  WriterState writer;
  Placement placement;  // where the screen stands; not `fits`: the notice asking for a larger terminal
  int term_rows = 0, term_cols = 0;

  // input and time
  tty::KeyDecoder decoder;
  Clock::time_point last_byte{};
  Clock::time_point epoch = Clock::now();
  std::function<void(std::string_view)> observer;
  bool lost = false;
  bool leaving = false;  // Esc on the notice: the program walks out as if asked by a signal
  int ending = 0;
  Clock::time_point walk_out_since{};
  int walk_out_escs = 0;

  TonePlayer player;
  bool sound = true;        // false: tones keep their time in silence (TARIVON_SOUND=off)
  bool no_colour = false;   // NO_COLOR: the monochrome mapping whatever the terminal can show
  std::string held;         // messages for standard output once the terminal is back
  std::string held_errors;  // and for standard error
  bool line_open = false;   // the last text for standard output did not end its line

  bool walking_out() const { return lost || leaving || ending != 0; }
};

}  // namespace terminal
