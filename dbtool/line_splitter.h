// The lines of a database's raw bytes as the checker sees them, fed a read buffer at a time. Plain
// records (27 bytes free of control bytes, then CR LF) are handed on where they stand in the
// buffer; every other line goes byte by byte through a small line state, which also carries a
// line across buffer refills.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

#include "common/dos_text.h"
#include "common/plain_scan.h"
#include "common/prefix_db.h"

namespace dbtool {

enum class LineEnd { crlf, lf, none };

// A line taken the plain way: its first 27 characters with CR bytes left out, how many characters
// it has (CR bytes left out), how it ends and whether a CR stands inside it.
struct SlowLine {
  std::size_t number;
  const char* head;
  std::size_t chars;
  LineEnd end;
  bool cr_inside;
};

// Sink takes:
//   record(const char* p, std::size_t line)      a plain record standing at p
//   line(const SlowLine&)                         any other line
//   behind_ctrl_z(std::size_t line, std::size_t n) n bytes other than Ctrl-Z behind the first Ctrl-Z,
//                                                 which stands on `line`; only when n > 0
template <class Sink>
class LineSplitter {
 public:
  static constexpr std::size_t width = common::record_width;  // 27
  static constexpr std::size_t disk_width = width + 2;        // with CR LF

  // The sink is held by value, so that the loop reaches it, and whatever it holds, at fixed
  // offsets: through references every store into the report would make them all be loaded again.
  template <class... Args>
  explicit LineSplitter(Args&&... args) : sink_(std::forward<Args>(args)...) {}
  Sink& sink() { return sink_; }

  void feed(std::span<const char> bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      if (after_ctrl_z_) {
        for (; p < end; ++p) bytes_behind_ctrl_z_ += *p != common::ctrl_z;
        return;
      }
      if (!in_line_) {
        // Whole blocks of plain records first, each checked in one vector pass, then one by one.
        while (static_cast<std::size_t>(end - p) >= common::plain_block_bytes && common::plain_block(p)) {
          for (std::size_t r = 0; r < common::plain_block_records; ++r) {
            sink_.record(p, line_);
            ++line_;
            p += disk_width;
          }
        }
        while (static_cast<std::size_t>(end - p) >= disk_width && plain_record(p)) {
          sink_.record(p, line_);
          ++line_;
          p += disk_width;
        }
        if (p == end) return;
      }
      take_byte(*p++);
    }
  }

  void finish() {
    if (!after_ctrl_z_ && in_line_) end_line(LineEnd::none);
    if (bytes_behind_ctrl_z_ > 0) sink_.behind_ctrl_z(ctrl_z_line_, bytes_behind_ctrl_z_);
  }

 private:
  static bool plain_record(const char* p) {
    return p[width] == '\r' && p[width + 1] == '\n' && !common::record_has_control(p);
  }

  void take_byte(char c) {
    if (pending_cr_) {
      pending_cr_ = false;
      if (c == '\n') {
        end_line(LineEnd::crlf);
        return;
      }
      if (c != common::ctrl_z) cr_inside_ = true;  // a CR the reader drops, standing inside the line
    }
    switch (c) {
      case '\r':
        pending_cr_ = true;
        in_line_ = true;
        break;
      case '\n':
        end_line(LineEnd::lf);
        break;
      case common::ctrl_z:
        ctrl_z_line_ = line_;  // the line it cuts short, if any
        if (in_line_) end_line(LineEnd::none);
        after_ctrl_z_ = true;
        break;
      default:
        if (chars_ < width) head_[chars_] = c;
        ++chars_;
        in_line_ = true;
    }
  }

  void end_line(LineEnd how) {
    sink_.line(SlowLine{line_, head_.data(), chars_, how, cr_inside_});
    ++line_;
    chars_ = 0;
    in_line_ = pending_cr_ = cr_inside_ = false;
  }

  Sink sink_;
  std::size_t line_ = 1;
  std::array<char, width> head_{};
  std::size_t chars_ = 0;
  bool in_line_ = false;
  bool pending_cr_ = false;
  bool cr_inside_ = false;
  bool after_ctrl_z_ = false;
  std::size_t ctrl_z_line_ = 0;
  std::size_t bytes_behind_ctrl_z_ = 0;  // Ctrl-Z bytes themselves hide nothing
};

}  // namespace dbtool
