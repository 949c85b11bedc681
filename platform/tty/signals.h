// Signals while a program has the tty: handlers only record and wake the loop through a self-pipe;
// fatal ones put the terminal back (async-signal-safe) and end the process as the signal would have.
// The loop that reads the pipe does the rest, stopping on Ctrl-Z included. One installation at a time.
#pragma once

#include <termios.h>

#include <string_view>

namespace tty::signals {

struct Options {
  // SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the program to end (ending_signal()), and only a second one
  // ends it at once. Otherwise the first ends it at once, the terminal given back.
  bool ask_to_end = true;
  // SIGPIPE is ignored, so that a closed standard output cannot end the program with the screen taken.
  // Otherwise it ends the program at once as the signals above do.
  bool ignore_sigpipe = true;
};

// Installs every handler; a fatal signal sets `saved` on `tty_fd`. A signal the program was started
// ignoring (nohup, a shell without job control) stays ignored, but for SIGWINCH and SIGCONT. False
// when the self-pipe cannot be made or the handlers are already installed.
bool install(int tty_fd, const termios& saved, Options options = {});
// The bytes a fatal signal writes to the terminal before the modes are set back.
void set_restore(std::string_view bytes);
void uninstall();  // the previous handlers back, the pipe closed

int wake_fd();  // readable after any handled signal
void drain();   // empties the pipe

int ending_signal();   // the first SIGINT, SIGTERM, SIGHUP or SIGQUIT since install, or 0
bool take_resize();    // SIGWINCH came since the last call
bool take_stop();      // SIGTSTP came: the loop is to give the terminal back and stop
bool take_continue();  // SIGCONT came: the screen may have been used by others meanwhile

// Stops the process as SIGTSTP would have, and catches it again once continued.
void stop_self();

// What a fatal signal does, for the loop's last resort as well: the restore bytes and the saved modes,
// once, with SIGTTOU and SIGTTIN held; nothing once uninstalled.
void emergency_restore();

// The end by `sig`: the terminal restored as above, the signal's default action back and the signal
// raised, so that the parent sees the program ended by it. Returns only should the signal not end it.
void end_by(int sig);

}  // namespace tty::signals
