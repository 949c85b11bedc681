// The console of the tools on a real terminal, or on whatever standard input and output are.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kit/console.h"
#include "platform/console/key_decoder.h"
#include "platform/console/raw_mode.h"

namespace console {

// Keys come from `in_fd`. On a terminal it is in raw mode for the console's life, escape sequences
// and UTF-8 are decoded and the terminal's end (hang-up, read error) is the end of input.
// Anything else gives its bytes as keys, as they stand, but for a line feed, which is Enter (CR)
// unless it follows a CR; its end is the end of input.
// Text goes to `out_fd` as UTF-8 unless the locale names another character set: gathered, and
// written out whenever the console is about to wait for a key and when it ends, so a script that
// answers at once costs one write per buffer of keys, not one per message.
class RawConsole : public kit::Console {
 public:
  RawConsole(int in_fd = 0, int out_fd = 1);
  RawConsole(int in_fd, int out_fd, bool utf8);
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
  static constexpr std::size_t output_buffer = 64 * 1024;
  void put(std::string_view bytes);
  void flush_output();

  class FdSource : public ByteSource {
   public:
    FdSource(int fd, RawConsole& console) : fd_(fd), console_(console) {}
    int next(std::optional<milliseconds> wait) override;

   private:
    int fd_;
    RawConsole& console_;  // written out before a wait
    std::array<char, 256> buffer_{};
    std::size_t size_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
  };

  int out_fd_;
  bool utf8_;
  bool line_open_ = false;  // something was written after the last line feed
  bool after_cr_ = false;   // the last byte read off a terminal was CR
  std::string pending_out_;  // written, not yet out
  bool on_terminal_;
  RawMode raw_;
  FdSource source_;
  KeyDecoder decoder_;
};

}  // namespace console
