// tvdb check: a single pass over the raw bytes of a database. Plain records (27 bytes free of
// control bytes, then CR LF) are checked where they stand in the read buffer; everything else goes
// byte by byte through a small line state, which also carries a line across buffer refills.
#include "dbtool/check.h"

#include "common/plain_scan.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "dbtool/cp437_text.h"
#include "dbtool/tvdb.h"

namespace dbtool {

namespace {

constexpr std::size_t width = common::record_width;  // 27
constexpr std::size_t disk_width = width + 2;        // with CR LF
constexpr int prefix_at = common::locale_width;
constexpr int band_at = common::locale_width + common::prefix_width;
constexpr int lowest_prefix = 200;



// 27 bytes free of control bytes followed by CR LF.
bool plain_record(const char* p) {
  return p[width] == '\r' && p[width + 1] == '\n' && !common::record_has_control(p);
}

enum class LineEnd { crlf, lf, none };

constexpr std::size_t block = 64;  // the size in which the start of a finding is copied

// The bands as a table: the check runs once per line.
constexpr std::array<bool, 256> band_table = [] {
  std::array<bool, 256> t{};
  for (const unsigned char c : {'*', 'B', 'C', 'D'}) t[c] = true;
  return t;
}();

class Checker {
 public:
  Checker(std::string_view name, OutBuffer& report)
      : report_(report), name_(common::shown_text(name)), finding_head_(name_.size() + 1 + 24 + 2 + block) {
    name_.push_back(':');
    std::memcpy(finding_head_.data(), name_.data(), name_.size());
    finding_len_ = name_.size() + 2;
  }

  void feed(std::span<const char> bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      if (after_ctrl_z_) {
        for (; p < end; ++p) bytes_behind_ctrl_z_ += *p != common::ctrl_z;
        return;
      }
      if (!in_line_) {
        while (static_cast<std::size_t>(end - p) >= disk_width && plain_record(p)) {
          check_fields(p);
          ++line_;
          p += disk_width;
        }
        if (p == end) return;
      }
      take_byte(*p++);
    }
  }

  std::size_t finish() {
    if (!after_ctrl_z_ && in_line_) end_line(LineEnd::none);
    if (bytes_behind_ctrl_z_ > 0) {
      start_finding(ctrl_z_line_);
      report_.append("Ctrl-Z ends the data here; the ");
      report_.append_number(bytes_behind_ctrl_z_);
      report_.append(bytes_behind_ctrl_z_ == 1 ? " byte behind it is never read\n"
                                               : " bytes behind it are never read\n");
    }
    return findings_;
  }

 private:
  // The slow way: one byte of a line that is unusual or runs across a refill of the buffer.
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
    if (chars_ == 0) {
      finding("empty line\n");
    } else {
      if (chars_ != width) {
        start_finding(line_);
        report_.append("line is ");
        report_.append_number(chars_);
        report_.append(" characters long, not 27\n");
      }
      if (how == LineEnd::lf) finding("line ends in LF alone, not CR LF\n");
      if (how == LineEnd::none) finding("last line has no line end (CR LF)\n");
      if (cr_inside_) finding("CR inside the line\n");
      if (chars_ == width) {
        check_locality(head_.data());
        check_fields(head_.data());
      }
    }
    ++line_;
    chars_ = 0;
    in_line_ = pending_cr_ = cr_inside_ = false;
  }

  // A control byte or a NUL in the locality of a line of 27 characters: the programs show the field as
  // text, tvband and an export cut it at a NUL, and no import can give such a record back. (Plain
  // records, taken in bulk, hold none.)
  void check_locality(const char* p) {
    const std::string_view locale(p, common::locale_width);
    if (std::none_of(locale.begin(), locale.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return;
    start_finding(line_);
    report_.append("locality \"");
    report_.append(shown_bytes(locale));
    report_.append("\" holds a control byte\n");
  }

  // The prefix and band of a line of 27 characters starting at p.
  void check_fields(const char* p) {
    const auto digit = [&](int i) {
      return static_cast<unsigned>(static_cast<unsigned char>(p[prefix_at + i]) - '0');
    };
    const unsigned d0 = digit(0), d1 = digit(1), d2 = digit(2);
    if (d0 > 9 || d1 > 9 || d2 > 9) {
      start_finding(line_);
      report_.append("prefix \"");
      report_.append(shown_bytes(std::string_view(p + prefix_at, common::prefix_width)));
      report_.append("\" is not three digits\n");
    } else if (const unsigned value = d0 * 100 + d1 * 10 + d2; value < lowest_prefix) {
      start_finding(line_);
      report_.append("prefix ");
      report_.append(std::string_view(p + prefix_at, common::prefix_width));
      report_.append(" is below 200\n");
    } else if (first_line_[value] == 0) {
      first_line_[value] = line_;
    } else {
      start_finding(line_);
      append_repeat(value, p + prefix_at);
    }
    if (!band_table[static_cast<unsigned char>(p[band_at])]) {
      start_finding(line_);
      report_.append("band \"");
      report_.append(shown_bytes(std::string_view(p + band_at, 1)));
      report_.append("\" is not one of *, B, C, D\n");
    }
  }

  // The same for every later line holding the prefix, so it is made once, in a slot of its own
  // that is copied as a whole block.
  void append_repeat(unsigned value, const char* digits) {
    RepeatMessage& m = repeat_messages_[value];
    if (m.length == 0) {
      const std::string text = "prefix " + std::string(digits, common::prefix_width) +
                               " is already on line " + std::to_string(first_line_[value]) +
                               "; this record is never found\n";
      std::memcpy(m.text.data(), text.data(), text.size());
      m.length = text.size();
    }
    char* p = report_.room(m.text.size());
    if (m.length <= block)
      std::memcpy(p, m.text.data(), block);
    else
      std::memcpy(p, m.text.data(), m.length);
    report_.commit(m.length);
  }

  // "NAME:LINE: ". The text is kept from the finding before and, as findings tend to come on
  // consecutive lines, counted on in place rather than printed anew. It is copied out before it
  // is counted on: loading bytes just stored one by one would stall the copy.
  void start_finding(std::size_t line) {
    ++findings_;
    if (line == finding_line_ + 1 && finding_line_ != 0 && finding_len_ <= block) {
      char* p = report_.room(block);
      std::memcpy(p, finding_head_.data(), block);  // a fixed size compiles to a few moves
      if (count_on(p)) {
        report_.commit(finding_len_);
        finding_line_ = line;
        return;
      }
    }
    if (line != finding_line_) print_finding_line(line);
    char* p = report_.room(finding_len_ + block);
    if (finding_len_ <= block)
      std::memcpy(p, finding_head_.data(), block);
    else
      std::memcpy(p, finding_head_.data(), finding_len_);
    report_.commit(finding_len_);
  }
  // Adds one to the line number in the kept text and in its copy `out`; false when it needs one
  // more digit.
  bool count_on(char* out) {
    const std::size_t first = name_.size();
    std::size_t i = finding_len_ - 2;  // behind the last digit
    while (i > first && finding_head_[i - 1] == '9') {
      finding_head_[i - 1] = out[i - 1] = '0';
      --i;
    }
    if (i == first) return false;
    out[i - 1] = ++finding_head_[i - 1];
    return true;
  }
  void print_finding_line(std::size_t line) {
    char* const digits = finding_head_.data() + name_.size();
    char* const end = std::to_chars(digits, digits + 24, line).ptr;
    end[0] = ':';
    end[1] = ' ';
    finding_len_ = static_cast<std::size_t>(end + 2 - finding_head_.data());
    finding_line_ = line;
  }
  void finding(std::string_view message) {
    start_finding(line_);
    report_.append(message);
  }

  OutBuffer& report_;
  std::string name_;  // "NAME:"
  std::size_t findings_ = 0;
  std::size_t line_ = 1;
  // "NAME:LINE: " of the last finding, with room behind so that it can be copied in one block.
  std::vector<char> finding_head_;
  std::size_t finding_len_ = 0;
  std::size_t finding_line_ = 0;

  // The line being taken the slow way.
  std::array<char, width> head_{};  // its first 27 characters, CR bytes left out
  std::size_t chars_ = 0;           // its characters, CR bytes left out
  bool in_line_ = false;
  bool pending_cr_ = false;
  bool cr_inside_ = false;

  bool after_ctrl_z_ = false;
  std::size_t ctrl_z_line_ = 0;
  std::size_t bytes_behind_ctrl_z_ = 0;  // Ctrl-Z bytes themselves hide nothing

  std::array<std::size_t, 1000> first_line_{};  // by prefix value; 0 while unseen
  struct RepeatMessage {
    std::array<char, 96> text;  // the longest, with a 20-digit line number, takes 85
    std::size_t length = 0;
  };
  std::vector<RepeatMessage> repeat_messages_ = std::vector<RepeatMessage>(1000);
};

}  // namespace

CheckOutcome check_database(int fd, std::string_view name, OutBuffer& report) {
  // Page-aligned: the kernel copies into an unaligned buffer several times slower.
  constexpr std::size_t buffer_size = 128 * 1024;
  constexpr std::size_t alignment = 4096;
  const std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::aligned_alloc(alignment, buffer_size)), &std::free);
  CheckOutcome outcome;
  if (!buffer) throw std::bad_alloc();
  Checker checker(name, report);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), buffer_size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outcome.read_failed = n < 0;
      break;
    }
    checker.feed(std::span<const char>(buffer.get(), static_cast<std::size_t>(n)));
  }
  outcome.findings = checker.finish();
  return outcome;
}

int run_check(std::span<const std::string_view> files, std::ostream& out, std::ostream& err) {
  bool found = false;
  bool unreadable = false;
  OutBuffer report(out);
  for (const std::string_view name : files) {
    std::string why;
    const std::optional<ReadFd> fd = open_regular(name, why);
    if (!fd) {
      report.flush();  // the findings so far come before the message, as they were found
      err << "tvdb: cannot read " << common::shown_text(name) << ": " << why << "\n";
      unreadable = true;
      continue;
    }
    const CheckOutcome outcome = check_database(fd->get(), name, report);
    if (outcome.read_failed) {
      report.flush();
      err << "tvdb: reading " << common::shown_text(name) << " failed; the check of it is incomplete\n";
      unreadable = true;
    }
    found = found || outcome.findings > 0;
  }
  if (!report.flush()) {
    err << "tvdb: the report could not be written\n";
    return exit_usage;
  }
  if (unreadable) return exit_usage;
  return found ? exit_failed : exit_ok;
}

}  // namespace dbtool
