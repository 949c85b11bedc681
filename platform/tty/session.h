// The one session a program has with its tty: the modes saved and set for single keys, the signal
// handling around them, stop and continue, and the terminal given back on every way out. The
// terminal platform and the console both keep theirs here.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/tty/signals.h"

namespace tty {

// Where the two programs' terminals differ. Everything else is the same for both: keys one at a
// time without echo (VMIN 1, VTIME 0), CR kept apart from LF, no ^S/^Q flow control, no ^V
// quoting, all eight bits.
struct RawOptions {
  // Ctrl-C, Ctrl-\ and Ctrl-Z signal even where the shell had turned that off (stty -isig): the
  // analyzer's walk-out and its suspend hang on them. Otherwise they signal as the shell had it.
  bool signal_keys_always = false;
  // On a serial line a break reads as a NUL byte and parity is not checked or marked, so that a
  // line fault is at worst a key the program ignores. Otherwise those input modes stay as they were.
  bool plain_line_input = false;
  // Bytes written reach the terminal as they are (no output processing), as a program that places
  // every character by cursor address wants, and the kernel need not look at each of them.
  // Otherwise output processing stays as it was: a line feed starts a new line.
  bool output_as_written = false;
};

// The modes `saved` becomes for single keys.
termios raw_modes(termios saved, RawOptions options);

// Giving the terminal back (the restore bytes, then the saved modes) cannot be stopped half-way:
// SIGTTOU and SIGTTIN are held while it happens. On Ctrl-Z the other processes of the job (a
// `make` that started the program) stop at once and the shell takes the terminal back while the
// program is still giving it back; unheld, its last writes would stop it from the background, and
// after `fg` it would stop itself again, unseen, while the shell thinks it runs.
class Session {
 public:
  enum class Begun { ok, not_a_terminal, no_signals };

  Session() = default;
  ~Session() { end(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Saves the modes of the terminal on `fd` and installs the signal handling (a fatal signal gives
  // the terminal back too). The modes stay as they are until take(). One session per program.
  Begun begin(int fd, RawOptions raw, signals::Options signal_options);
  // Gives the terminal back when it was taken, and the signal handlers back. Again: nothing.
  void end();

  bool active() const { return fd_ >= 0; }
  int wake_fd() const;  // readable once a signal has come; -1 when not active

  // What giving the terminal back writes before the modes (the shell's screen back), on every way
  // out, fatal signals included.
  void set_restore(std::string_view bytes);
  void take();       // the modes for single keys
  void give_back();  // the restore bytes, then the saved modes, with SIGTTOU and SIGTTIN held
  // Ctrl-Z: gives the terminal back, stops as SIGTSTP would have, and takes it again once
  // continued. A continue that came while it was giving back (the shell's `fg` already) is not
  // waited for; either way the continue is taken, so it does not count as one from outside. When
  // a signal that asks the program to end came meanwhile, the terminal is not taken again.
  void suspend();
  // The terminal is another job's and no Ctrl-Z came (the program was put in the background):
  // stops as a background reader does (SIGTTIN) and takes the terminal again once continued in
  // the foreground. False when that cannot be (the job has no shell to continue it).
  bool wait_for_foreground();

 private:
  int fd_ = -1;
  bool taken_ = false;
  termios saved_{};
  termios raw_{};
  std::string restore_;
};

}  // namespace tty
