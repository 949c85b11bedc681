// tvdb check: the rules a line must meet, applied in a single pass over the raw bytes of a
// database. The lines come from the line splitter, the findings go out through the finding writer.
#include "dbtool/check.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "dbtool/findings.h"
#include "dbtool/line_splitter.h"
#include "dbtool/tvdb.h"
#include "tariff/bands.h"
#include "tariff/prefix.h"

namespace dbtool {

namespace {

constexpr std::size_t width = common::record_width;  // 27
constexpr int prefix_at = common::locale_width;
constexpr int band_at = common::locale_width + common::prefix_width;

// The bands as a table: the check runs once per line.
constexpr std::array<bool, 256> band_table = [] {
  std::array<bool, 256> t{};
  for (const char c : tariff::bands) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

class Checker {
 public:
  Checker(std::string_view name, OutBuffer& report) : findings_(name, report) {}
  std::size_t findings() const { return findings_.count(); }

  // A plain record: only its prefix and band can be wrong.
  void record(const char* p, std::size_t line) { check_fields(p, line); }

  void line(const SlowLine& l) {
    if (l.chars == 0) {
      finding(l.number, "empty line\n");
      return;
    }
    if (l.chars != width) {
      findings_.start(l.number);
      findings_.append("line is ");
      findings_.append_number(l.chars);
      findings_.append(" characters long, not 27\n");
    }
    if (l.end == LineEnd::lf) finding(l.number, "line ends in LF alone, not CR LF\n");
    if (l.end == LineEnd::none) finding(l.number, "last line has no line end (CR LF)\n");
    if (l.cr_inside) finding(l.number, "CR inside the line\n");
    if (l.chars == width) {
      check_locality(l.head, l.number);
      check_fields(l.head, l.number);
    }
  }

  void behind_ctrl_z(std::size_t line, std::size_t bytes) {
    findings_.start(line);
    findings_.append("Ctrl-Z ends the data here; the ");
    findings_.append_number(bytes);
    findings_.append(bytes == 1 ? " byte behind it is never read\n" : " bytes behind it are never read\n");
  }

 private:
  // A control byte or a NUL in the locality of a line of 27 characters: the programs show the field as
  // text, tvband and an export cut it at a NUL, and no import can give such a record back. (Plain
  // records hold none.)
  void check_locality(const char* p, std::size_t line) {
    const std::string_view locale(p, common::locale_width);
    if (std::none_of(locale.begin(), locale.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      return;
    findings_.start(line);
    findings_.append("locality \"");
    findings_.append(common::shown_bytes(locale));
    findings_.append("\" holds a control byte\n");
  }

  // The prefix and band of a line of 27 characters starting at p. Nearly every line of a large file
  // either passes or repeats a prefix, so that is all the loop holds; the other findings are made out
  // of its way.
  void check_fields(const char* p, std::size_t line) {
    const auto digit = [&](int i) {
      return static_cast<unsigned>(static_cast<unsigned char>(p[prefix_at + i]) - '0');
    };
    const unsigned d0 = digit(0), d1 = digit(1), d2 = digit(2);
    const unsigned value = d0 * 100 + d1 * 10 + d2;
    if ((d0 > 9) | (d1 > 9) | (d2 > 9)) [[unlikely]] {
      not_digits(p, line);
    } else if (!tariff::prefix_in_range(static_cast<int>(value))) [[unlikely]] {
      below_range(p, line);
    } else if (const std::size_t first = first_line_[value]; first == 0) {
      first_line_[value] = line;
    } else {
      findings_.repeated_prefix(line, value, p + prefix_at, first);
    }
    if (!band_table[static_cast<unsigned char>(p[band_at])]) [[unlikely]]
      not_a_band(p, line);
  }

  [[gnu::noinline]] void not_digits(const char* p, std::size_t line) {
    findings_.start(line);
    findings_.append("prefix \"");
    findings_.append(common::shown_bytes(std::string_view(p + prefix_at, common::prefix_width)));
    findings_.append("\" is not three digits\n");
  }
  [[gnu::noinline]] void below_range(const char* p, std::size_t line) {
    findings_.start(line);
    findings_.append("prefix ");
    findings_.append(std::string_view(p + prefix_at, common::prefix_width));
    findings_.append(" is below 200\n");
  }
  [[gnu::noinline]] void not_a_band(const char* p, std::size_t line) {
    findings_.start(line);
    findings_.append("band \"");
    findings_.append(common::shown_bytes(std::string_view(p + band_at, 1)));
    findings_.append("\" is not one of *, B, C, D\n");
  }

  void finding(std::size_t line, std::string_view message) {
    findings_.start(line);
    findings_.append(message);
  }

  FindingWriter findings_;
  std::array<std::size_t, tariff::prefix_value_count> first_line_{};  // by prefix value; 0 while unseen
};

}  // namespace

CheckOutcome check_database(int fd, std::string_view name, OutBuffer& report, std::size_t buffer_size) {
  // Page-aligned: the kernel copies into an unaligned buffer several times slower.
  constexpr std::size_t alignment = 4096;
  const std::size_t allocated = (buffer_size + alignment - 1) / alignment * alignment;
  const std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::aligned_alloc(alignment, allocated)), &std::free);
  CheckOutcome outcome;
  if (!buffer) throw std::bad_alloc();
  LineSplitter<Checker> lines(common::shown_text(name), report);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), buffer_size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outcome.read_failed = n < 0;
      break;
    }
    lines.feed(std::span<const char>(buffer.get(), static_cast<std::size_t>(n)));
  }
  lines.finish();
  outcome.findings = lines.sink().findings();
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
