// Signals while the terminal is taken over: handlers only record and wake the loop through a self-pipe;
// fatal ones put the terminal back (async-signal-safe) and end the process as the signal would have.
#pragma once

#include <termios.h>

#include <string_view>

namespace tty::signals {

// Installs every handler; a fatal signal sets `saved` on `tty_fd`. False when the self-pipe cannot be made.
bool install(int tty_fd, const termios& saved);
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

// What a fatal signal does, for the loop's last resort as well: the restore bytes and the saved modes.
void emergency_restore();

}  // namespace tty::signals
