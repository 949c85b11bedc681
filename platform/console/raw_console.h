// The console of the tools on a real terminal, or on whatever standard input and output are.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "line_input/console.h"
#include "platform/tty/charset.h"
#include "platform/tty/key_decoder.h"
#include "platform/tty/session.h"

namespace console {

// Keys come from `in_fd`. On a terminal it is in raw mode for the console's life, keys are decoded
// as the analyzer's are and reduced to their character (an Alt combination is dropped whole) and
// the terminal's end (hang-up, read error) is the end of input.
// Anything else gives its bytes as keys, as they stand, but for a line feed, which is Enter (CR)
// unless it follows a CR; its end is the end of input.
// Text goes to `out_fd` as UTF-8 unless the locale names another character set: gathered, and
// written out whenever the console is about to wait for a key and when it ends, so a script that
// answers at once costs one write per buffer of keys, not one per message.
class RawConsole : public kit::Console {
 public:
  RawConsole(int in_fd = 0, int out_fd = 1);     // the locale's character set
  RawConsole(int in_fd, int out_fd, bool utf8);  // UTF-8, or bytes as they stand
  RawConsole(int in_fd, int out_fd, const tty::Charset& set);
  ~RawConsole() override;  // a last line left open is ended, so the shell's prompt starts a line
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;

  int read_key() override;
  void write(std::string_view text) override;
  void write_data(std::string_view text) override;
  // On a UTF-8 terminal the keys were decoded into CP437: the name goes back to UTF-8.
  std::string file_name(std::string_view typed) override;

  bool on_terminal() const { return on_terminal_; }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t output_buffer = 64 * 1024;
  void put(std::string_view bytes);
  void flush_output();
  // Reads what the input holds into the buffer, waiting at most `wait` (nullopt: as long as it
  // takes); false when nothing came. What was written is out before it waits.
  bool fill(std::optional<std::chrono::milliseconds> wait);

  int in_fd_;
  // On a terminal, a descriptor of its own that does not block, read only once poll has found
  // input: a read that blocks, its input taken by Ctrl-Z's flush, would take the shell's next line
  // once the shell has the terminal back. (Standard input itself is shared with the shell and stays
  // as it is.) Otherwise in_fd_.
  int read_fd_;
  int out_fd_;
  bool utf8_;
  std::optional<tty::Charset> charset_;  // a set other than UTF-8 that text and keys are converted to
  bool line_open_ = false;               // something was written after the last line feed
  bool after_cr_ = false;                // the last byte read off a terminal was CR
  std::string pending_out_;              // written, not yet out
  // What the signals since the last look ask for: Ctrl-Z stops the tool with the modes given back
  // and sets them again once it is continued; a continue from outside sets them again too.
  void service_signals();
  // The terminal is another job's: a Ctrl-Z that came is seen to, else the tool waits, stopped,
  // to be in the foreground again; false when it never can be.
  bool back_in_foreground();

  bool on_terminal_;
  // On a terminal: single keys without echo for the console's life, given back on every way out
  // and while Ctrl-Z has the tool stopped.
  tty::Session session_;
  std::array<char, 256> buffer_{};  // read, not yet taken
  std::size_t size_ = 0;
  std::size_t next_ = 0;
  bool ended_ = false;
  tty::KeyDecoder decoder_;
  Clock::time_point last_byte_{};
};

}  // namespace console
