// Taking the terminal over and giving it back, key waits, ticks, tones and standard output.
#include "platform/terminal/terminal_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/terminal/numlock.h"
#include "platform/terminal/terminal_state.h"
#include "platform/tty/charset.h"
#include "platform/tty/input.h"
#include "platform/tty/session.h"
#include "platform/tty/signals.h"

namespace terminal {

namespace {

using std::chrono::duration;
using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
namespace signals = tty::signals;

constexpr milliseconds frame_length{15};
constexpr std::chrono::seconds walk_out_limit{3};
constexpr int walk_out_quick_escs = 16;

bool active = false;  // one platform at a time: the signal handlers are process-wide

Clock::time_point time_of_tick(const TerminalPlatform::State& s, kit::Ticks tick) {
  // One microsecond late rather than early, so that ticks() has reached `tick` on waking.
  auto at = duration<double>(static_cast<double>(tick) / kit::ticks_per_second);
  return s.epoch + duration_cast<microseconds>(at) + microseconds(1);
}

int poll_ms(Clock::duration left) {
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60000));
}

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The terminal device behind `fd`; /dev/tty itself names no device, so the kernel is asked first.
std::optional<dev_t> terminal_device(int fd) {
  unsigned int dev = 0;
  if (ioctl(fd, TIOCGDEV, &dev) == 0) return makedev(major(dev), minor(dev));
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && isatty(fd)) return st.st_rdev;
  return std::nullopt;
}

bool same_terminal(int a, int b) {
  auto da = terminal_device(a);
  return da && da == terminal_device(b);
}

// The controlling terminal, else standard input or output when they are one.
int open_terminal(int flags) {
  int fd = ::open("/dev/tty", flags | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  for (int std_fd : {STDIN_FILENO, STDOUT_FILENO})
    if (isatty(std_fd)) return fcntl(std_fd, F_DUPFD_CLOEXEC, 3);
  return -1;
}

// The messages held for standard output, and a line end after the last one should it lack one, so that
// whatever comes next (the shell's prompt) starts on a line of its own.
void write_held(TerminalPlatform::State& s) {
  if (s.line_open) s.held += '\n';
  s.line_open = false;
  write_all(STDOUT_FILENO, s.held);
  s.held.clear();
  write_all(STDERR_FILENO, s.held_errors);
  s.held_errors.clear();
}

// An environment variable set to a value other than the empty string.
bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// TARIVON_SOUND=off (in any case): tones are silent, their time still passes.
bool sound_wanted() {
  const char* value = std::getenv("TARIVON_SOUND");
  return !value || strcasecmp(value, "off") != 0;
}

void begin_walk_out(TerminalPlatform::State& s) {
  if (s.walk_out_since == Clock::time_point{}) s.walk_out_since = Clock::now();
}

void send(TerminalPlatform::State& s, std::string_view bytes) {
  if (!s.lost) write_all(s.out_fd, bytes);
}

// The key modes, and what goes ahead of the blank page redraw_all writes next: the alternate screen,
// the keypad in application mode (its keys are all in the tables), the line-drawing set made ready
// (again after a stop: a program run meanwhile may have put another set in its place).
std::string take_over(TerminalPlatform::State& s) {
  s.session.take();
  return s.caps.smcup + s.caps.smkx + s.caps.enacs;
}

// One write per frame, with `ahead` in front of it.
void draw(TerminalPlatform::State& s, std::string_view ahead = {}) {
  std::string notice;
  std::string_view frame;
  if (!s.placement.fits) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Please enlarge the terminal to %d x %d (it is %d x %d now). Esc or Ctrl-C ends the "
                  "program.",
                  smallest_cols, smallest_rows, s.term_cols, s.term_rows);
    notice = render_notice(text, s.term_cols, s.writer, s.caps);
    frame = notice;
  } else if (s.presented) {
    frame = render_screen(s.wanted, s.writer, s.caps, s.placement);
  }
  if (ahead.empty()) {
    send(s, frame);
    return;
  }
  std::string bytes(ahead);
  bytes += frame;
  send(s, bytes);
}

// A new size, or a screen that others may have written on: blanked (the margin in the terminal's own
// colours) and drawn whole, in one write with `ahead` (what taking the terminal over sends).
void redraw_all(TerminalPlatform::State& s, std::string_view ahead = {}) {
  winsize ws{};
  if (ioctl(s.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    s.term_rows = ws.ws_row;
    s.term_cols = ws.ws_col;
  } else {  // a terminal that tells no size is taken to be the screen's
    s.term_rows = kit::Screen::rows;
    s.term_cols = kit::Screen::cols;
  }
  s.placement = place_screen(s.term_rows, s.term_cols, s.caps);
  s.writer.forget();
  draw(s, std::string(ahead) + s.caps.sgr0 + s.caps.clear);
}

// While the notice hides the screen, a key would act on what the user cannot see: Esc leaves, as Ctrl-C
// does, and any other key is dropped. False for a key the program is not to have.
bool passes_notice(TerminalPlatform::State& s, kit::Key key) {
  if (s.placement.fits) return true;
  if (key == kit::keys::esc) {
    s.leaving = true;
    begin_walk_out(s);
  }
  return false;
}

// What one read of the terminal gave: keys for the decoder, or the end of the terminal.
void take_input(TerminalPlatform::State& s, tty::Got got, const char* buf) {
  if (got.what == tty::Input::ended) {
    s.lost = true;  // end of input or EIO: the terminal has gone away
  } else if (got.size > 0) {
    std::string_view chunk(buf, got.size);
    s.decoder.feed(chunk);
    s.last_byte = Clock::now();
    if (s.observer) s.observer(chunk);
  }
}

// A program that does not leave on Esc: the terminal back and the process ended, as a second signal would.
void check_walk_out(TerminalPlatform::State& s) {
  if (Clock::now() - s.walk_out_since < walk_out_limit) return;
  signals::emergency_restore();
  write_held(s);
  signals::end_by(s.ending ? s.ending : SIGHUP);
}

// A signal that asked the program to end is taken up: it walks out. True while it walks out.
bool walking_out_now(TerminalPlatform::State& s) {
  if (!s.ending && signals::ending_signal()) {
    s.ending = signals::ending_signal();
    begin_walk_out(s);
  }
  return s.walking_out();
}

// Signals that came since the last look, handled here in the loop rather than in the handler.
void service(TerminalPlatform::State& s) {
  signals::drain();
  if (walking_out_now(s)) return;
  if (signals::take_stop()) {
    // Give the terminal back, stop until continued, take it again: redrawn, as the size may have
    // changed and the screen has been used meanwhile. Continued to be ended, it stays the shell's.
    s.session.suspend();
    if (walking_out_now(s)) return;
    redraw_all(s, take_over(s));
  }
  bool resized = signals::take_resize();
  std::string ahead;
  if (signals::take_continue()) {
    ahead = take_over(s);  // stopped from outside and continued: the shell may have changed the modes
    resized = true;
  }
  if (resized) redraw_all(s, ahead);
}

// The terminal is another job's: a Ctrl-Z that came is seen to, else the program waits, stopped, to
// be in the foreground again. When it never can be, the terminal counts as lost.
void back_in_foreground(TerminalPlatform::State& s) {
  service(s);
  if (!tty::in_background(s.out_fd)) return;
  if (!s.session.wait_for_foreground()) {
    s.lost = true;
    return;
  }
  redraw_all(s, take_over(s));
}

// Sleeps until `deadline`, waking for signals only; false, at once, when the program is to walk out
// (unless `even_walking_out`).
bool pause_until(TerminalPlatform::State& s, Clock::time_point deadline, bool even_walking_out = false) {
  for (;;) {
    service(s);
    if (s.walking_out() && !even_walking_out) return false;
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return true;
    // A pause of a frame or less does without the signal pipe, which costs each of a lookup's sixty
    // frames a look at it: a signal still cuts the sleep short, and one that came just before it is
    // seen at most a frame late.
    const bool short_pause = left <= frame_length;
    pollfd p{signals::wake_fd(), POLLIN, 0};
    ::poll(short_pause ? nullptr : &p, short_pause ? 0 : 1, poll_ms(left));
  }
}

}  // namespace

TerminalPlatform::TerminalPlatform() : s_(std::make_unique<State>()) {
  if (active) throw TerminalError("the terminal is already in use");
  State& s = *s_;
  s.out_fd = open_terminal(O_RDWR);
  if (s.out_fd < 0) throw TerminalError("no terminal to run on");
  s.in_fd = open_terminal(O_RDONLY | O_NONBLOCK);
  std::string error;
  termios modes{};
  if (s.in_fd < 0 || tcgetattr(s.out_fd, &modes) != 0) error = "cannot open the terminal";
  // Boxes and letters in the locale's character set: a Latin-1 terminal must not get UTF-8.
  if (error.empty()) load_caps(s.out_fd, tty::locale_charset(), s.caps, error);
  // Ctrl-C and Ctrl-\ still signal and walk the program out, and the suspend key (Ctrl-Z) stops it
  // as in any program: the terminal is given back first and taken again, redrawn, when it is
  // continued. CR is Enter, LF Ctrl-Enter; every character is placed by cursor address.
  if (error.empty() && s.session.begin(s.out_fd, {.signal_keys_always = true, .output_as_written = true},
                                       {}) != tty::Session::Begun::ok) {
    unload_caps();
    error = "cannot catch signals";
  }
  if (!error.empty()) {
    if (s.in_fd >= 0) ::close(s.in_fd);
    ::close(s.out_fd);
    throw TerminalError(error);
  }
  active = true;
  // What giving the terminal back writes before it sets the modes back, on every way out.
  s.session.set_restore(s.caps.restore());
  s.stdout_is_screen = same_terminal(STDOUT_FILENO, s.out_fd);
  s.stderr_is_screen = same_terminal(STDERR_FILENO, s.out_fd);
  s.no_colour = env_set("NO_COLOR");
  s.sound = sound_wanted();
  redraw_all(s, take_over(s));
}

TerminalPlatform::~TerminalPlatform() {
  State& s = *s_;
  s.session.end();  // before the descriptors a fatal signal would write to are closed
  unload_caps();
  ::close(s.in_fd);
  ::close(s.out_fd);
  active = false;
  write_held(s);
}

bool TerminalPlatform::monochrome() const {
  return s_->caps.depth == ColourDepth::mono || s_->no_colour;
}

void TerminalPlatform::present(const kit::Screen& screen) {
  State& s = *s_;
  s.wanted = screen;
  s.presented = true;
  service(s);
  if (s.walking_out()) return;
  draw(s);
}

void TerminalPlatform::frame_pause() {
  pause_until(*s_, Clock::now() + frame_length);
}

std::optional<kit::Key> TerminalPlatform::wait_key(kit::Ticks until) {
  State& s = *s_;
  // A poll reads at most this many chunks, so that a terminal sending without end cannot hold it.
  int reads_left = 64;
  for (;;) {
    service(s);
    if (s.walking_out()) {
      check_walk_out(s);
      // Esc ends every wait; a mere poll reports nothing, so that discarding type-ahead comes to an end.
      if (ticks() >= until) return std::nullopt;
      // A program walks out with a few Escs; one that keeps asking gets them a tick apart, not in a spin.
      if (++s.walk_out_escs > walk_out_quick_escs) pause_until(s, time_of_tick(s, until), true);
      return kit::keys::esc;
    }
    auto now = Clock::now();
    auto quiet = duration_cast<milliseconds>(now - s.last_byte);
    if (auto key = s.decoder.next(quiet)) {
      if (passes_notice(s, *key)) return key;
      continue;
    }
    // Once the time is up the terminal is still read, without waiting, for what it holds: keys typed
    // while the program was busy are there, not yet in the decoder, and a poll (the discard before a
    // timed wait) must see them. A key whose bytes have begun is waited for until it is whole, so
    // that the rest of an escape sequence is never read later as keys of its own.
    const bool due = ticks() >= until;
    if (due && reads_left <= 0) return std::nullopt;
    Clock::time_point deadline = due ? now : time_of_tick(s, until);
    if (s.decoder.pending())
      deadline = due ? s.last_byte + tty::esc_wait : std::min(deadline, s.last_byte + tty::esc_wait);
    // One read after poll found input: it cannot block even on a descriptor shared with standard input.
    char buf[4096];
    const tty::InputSource input{s.in_fd, signals::wake_fd()};
    const tty::Got got = input.read(buf, milliseconds(poll_ms(deadline - now)));
    if (got.what == tty::Input::background) {
      back_in_foreground(s);
    } else if (got.what == tty::Input::bytes || got.what == tty::Input::ended) {
      take_input(s, got, buf);
      --reads_left;
    } else if ((due || got.what == tty::Input::quiet) && !s.decoder.pending() && ticks() >= until) {
      return std::nullopt;  // the time is up and the terminal holds nothing more
    }
    if (s.lost) begin_walk_out(s);
  }
}

kit::Ticks TerminalPlatform::ticks() {
  duration<double> elapsed = Clock::now() - s_->epoch;
  return static_cast<kit::Ticks>(std::floor(elapsed.count() * kit::ticks_per_second));
}

std::tm TerminalPlatform::local_time() {
  // The precise clock, as next_second_tick() reckons with it (time() may lag the second by a jiffy).
  std::time_t now = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

kit::Ticks TerminalPlatform::next_second_tick() {
  const auto wall = std::chrono::system_clock::now();
  const auto steady = Clock::now();
  const auto to_next = std::chrono::floor<std::chrono::seconds>(wall) + std::chrono::seconds(1) - wall;
  const duration<double> at = steady + to_next - s_->epoch;
  return static_cast<kit::Ticks>(std::ceil(at.count() * kit::ticks_per_second));
}

void TerminalPlatform::tone(unsigned divisor, kit::Ticks until) {
  State& s = *s_;
  if (s.walking_out()) return;
  Clock::time_point end = time_of_tick(s, until);
  auto length = duration_cast<microseconds>(end - Clock::now());
  if (length <= microseconds::zero()) return;
  if (s.sound) s.player.play(divisor, length);
  pause_until(s, end);
}

void TerminalPlatform::set_numlock(bool on) {
  set_console_numlock(s_->out_fd, on);
}

void TerminalPlatform::write_stdout(std::string_view text) {
  State& s = *s_;
  for (char c : text)
    if (c != '\a') s.line_open = c != '\n';
  if (!s.stdout_is_screen) {
    write_all(STDOUT_FILENO, text);
    return;
  }
  for (char c : text) {
    if (c != '\a') {
      s.held += c;
    } else {
      send(s, s.caps.bel);
    }
  }
}

void TerminalPlatform::write_stderr(std::string_view text) {
  State& s = *s_;
  if (s.stderr_is_screen)
    s.held_errors += text;
  else
    write_all(STDERR_FILENO, text);
}

int TerminalPlatform::ending_signal() const {
  return s_->ending ? s_->ending : signals::ending_signal();
}

void TerminalPlatform::set_input_observer(std::function<void(std::string_view)> observer) {
  s_->observer = std::move(observer);
}

int exit_status(int code, int signal) {
  if (signal == 0) return code;
  signals::end_by(signal);  // the platform is gone: the terminal is back already
  return 128 + signal;
}

}  // namespace terminal
