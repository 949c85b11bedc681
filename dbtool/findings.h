// The report of tvdb check: one line per finding, "NAME:LINE: message". A million findings cost
// no allocation each: the "NAME:LINE: " head is kept and counted on in place from one line to the
// next, and the message about a repeated prefix is made once per prefix.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dbtool/out_buffer.h"

namespace dbtool {

class FindingWriter {
 public:
  // `name` as it is to be shown (escaped).
  FindingWriter(std::string_view name, OutBuffer& report);

  // Starts the finding of a line: "NAME:LINE: "; the message follows through append.
  void start(std::size_t line) {
    ++count_;
    if (counted_head(line, 0)) [[likely]] {
      report_.commit(head_len_);
      return;
    }
    start_anew(line);
  }
  void append(std::string_view text) { report_.append(text); }
  void append_number(std::size_t n) { report_.append_number(n); }

  // A whole finding: "prefix DDD is already on line FIRST; this record is never found".
  void repeated_prefix(std::size_t line, unsigned value, const char* digits, std::size_t first_line) {
    Repeat& m = repeats_[value];
    if (m.length == 0) [[unlikely]]
      make_repeat(m, digits, first_line);
    ++count_;
    if (char* p = counted_head(line, sizeof m.text)) [[likely]] {
      const std::size_t head = head_len_;
      copy_in_blocks(p + head, m.text.data(), m.length);
      report_.commit(head + m.length);
      return;
    }
    start_anew(line);
    char* p = report_.room(sizeof m.text);
    copy_in_blocks(p, m.text.data(), m.length);
    report_.commit(m.length);
  }

  std::size_t count() const { return count_; }

 private:
  static constexpr std::size_t block = 64;  // the size in which heads and messages are copied

  // Copies `n` bytes, at most 96, as 32, 64 or 96: fixed sizes compile to a few moves without a call,
  // and the bytes behind the n are written over by what follows (both arrays have room for them).
  static void copy_in_blocks(char* to, const char* from, std::size_t n) {
    if (n <= 32)
      std::memcpy(to, from, 32);
    else if (n <= 64)
      std::memcpy(to, from, 64);
    else
      std::memcpy(to, from, 96);
  }

  // Adds one to the line number in the kept head and in its copy `out`; false when it needs one
  // more digit. The copy is made before the count: loading bytes just stored one by one would
  // stall the copy.
  bool count_on(char* out) {
    const std::size_t first = name_len_;
    std::size_t i = head_len_ - 2;  // behind the last digit
    while (i > first && head_[i - 1] == '9') {
      head_[i - 1] = out[i - 1] = '0';
      --i;
    }
    if (i == first) return false;
    out[i - 1] = ++head_[i - 1];
    return true;
  }
  // The head of the line after the last head's, counted on from the kept one into the report, with
  // room for `more` bytes behind it (not committed); nullptr when the head must be made anew.
  char* counted_head(std::size_t line, std::size_t more) {
    if (line != quick_line_) [[unlikely]]
      return nullptr;
    char* p = report_.room(block + more);
    copy_in_blocks(p, head_.data(), head_len_);
    if (!count_on(p)) [[unlikely]]
      return nullptr;
    head_line_ = line;
    quick_line_ = line + 1;
    return p;
  }
  void make_head(std::size_t line);
  // The head of a line that is not the one after the last head's, or that takes another digit.
  [[gnu::noinline]] void start_anew(std::size_t line) {
    if (line != head_line_) make_head(line);
    char* p = report_.room(head_len_ + block);
    std::memcpy(p, head_.data(), head_len_ <= block ? block : head_len_);
    report_.commit(head_len_);
  }
  struct Repeat {
    std::array<char, 96> text;  // the longest, with a 20-digit line number, takes 85
    std::size_t length = 0;
  };
  static void make_repeat(Repeat& m, const char* digits, std::size_t first_line);

  OutBuffer& report_;
  std::size_t count_ = 0;
  std::size_t name_len_;    // "NAME:"
  std::vector<char> head_;  // "NAME:LINE: ", with room behind to be copied in one block
  std::size_t head_len_ = 0;
  std::size_t head_line_ = 0;
  std::size_t quick_line_ = 0;  // the line after head_line_ while its head fits a block, else 0
  std::vector<Repeat> repeats_ = std::vector<Repeat>(1000);  // by prefix value
};

}  // namespace dbtool
