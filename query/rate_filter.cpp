// Rating a list of calls: each CSV line read, looked up in the table of the databases, priced and
// written back with what was found.
#include "query/rate_filter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "common/shown_text.h"
#include "query/amount.h"
#include "query/call_length.h"
#include "query/csv_field.h"
#include "query/phone_number.h"
#include "query/rate_book.h"
#include "query/report.h"
#include "query/tvquery.h"
#include "tariff/area_codes.h"
#include "tariff/periods.h"
#include "tariff/pricing.h"

namespace query {

namespace {

constexpr std::size_t field_count = 3;  // number, minutes, period
using tariff::period_names;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool is_header(std::string_view first_field) {
  const std::string_view t = trimmed(first_field);
  constexpr std::string_view name = "number";
  if (t.size() != name.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if ((t[i] | 0x20) != name[i]) return false;
  return true;
}

}  // namespace

struct RateFilter::State {
  State(std::shared_ptr<RateBook> rate_book, const CallOptions& call_options)
      : book(std::move(rate_book)),
        table(book->table),
        found(book->found),
        total(call_options.total),
        options(call_options) {
    if (options.needs_columns()) calls = std::make_unique<CallRows>(*book, options);
  }

  void line(std::string_view text, std::string& out);
  void row(std::string_view text, std::string& out);
  bool rows_by_name();
  void error_row(std::string& out, std::string_view middle, std::string_view message);
  void echo(std::string& out, std::string_view line);

  std::shared_ptr<RateBook> book;
  const PrefixTable& table;
  const std::vector<Found>& found;
  bool total;
  CallOptions options;
  // Rows by column name, when the options or the first row's header ask for them; decided at the
  // first row.
  std::unique_ptr<CallRows> calls;
  bool decided = false;

  std::string carry;      // a line not yet ended
  bool skipping = false;  // in a line too long, up to its end
  CsvFields fields;
  std::string number_error;

  std::uint64_t unrated = 0;
  std::int64_t minutes_sum = 0;
  std::array<AmountSum, tariff::period_count> sums{};
};

void RateFilter::State::echo(std::string& out, std::string_view line) {
  // Most lines: three plain fields, or two, with no blank at either end of one.
  if (fields.count() >= 2 && fields.count() <= field_count && plain_text(line)) {
    bool bare = true;
    for (std::size_t k = 0; k < fields.count(); ++k) {
      const std::string_view f = fields.text[k];
      bare = bare && (f.empty() || (!is_blank(f.front()) && !is_blank(f.back())));
    }
    if (bare) {
      out += line;
      if (fields.count() == 2) out += ',';
      return;
    }
  }
  for (std::size_t k = 0; k < field_count; ++k) {
    if (k > 0) out += ',';
    if (k < fields.count()) append_csv_field(out, fields.text[k]);
  }
}

void RateFilter::State::error_row(std::string& out, std::string_view middle, std::string_view message) {
  out += ',';
  out += middle;
  out += ",,,,";
  append_csv_field(out, message);
  out += '\n';
  ++unrated;
}

void RateFilter::State::line(std::string_view text, std::string& out) {
  // A byte-order mark, which some editors write, is skipped at the start of any line (not only
  // the first): a line is rated the same wherever the input was cut.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (trimmed(text).empty()) return;  // a blank line is no row
  if (!decided) {
    decided = true;
    fields.split(text);
    if (!calls && rows_by_name()) calls = std::make_unique<CallRows>(*book, options);
  }
  if (calls)
    calls->line(text, out);
  else
    row(text, out);
}

// A first row that is a header of other names than number,minutes[,period] says the columns.
bool RateFilter::State::rows_by_name() {
  if (fields.problem || !looks_like_header(fields.text, {})) return false;
  constexpr std::array<std::string_view, field_count> names = {"number", "minutes", "period"};
  if (fields.count() < 2 || fields.count() > field_count) return true;
  for (std::size_t k = 0; k < fields.count(); ++k) {
    const std::string_view f = trimmed(fields.text[k]);
    if (f.size() != names[k].size()) return true;
    for (std::size_t i = 0; i < f.size(); ++i)
      if ((f[i] | 0x20) != names[k][i]) return true;
  }
  return false;
}

void RateFilter::State::row(std::string_view text, std::string& out) {
  fields.split(text);
  if (fields.problem) {
    // The line as it stands, in the number column.
    append_csv_field(out, text);
    out += ",,";
    error_row(out, ",,,", fields.problem);
    return;
  }
  if (is_header(fields.text[0])) {
    out += rate_header;
    return;
  }
  echo(out, text);
  if (fields.count() < 2 || fields.count() > field_count) {
    error_row(out, ",,,", "expected number,minutes[,period]");
    return;
  }
  const std::optional<PhoneNumber> number = parse_phone_number(fields.text[0], number_error);
  if (!number) {
    error_row(out, ",,,", "number: " + number_error);
    return;
  }
  std::string known, message;
  const Found* f = book->find(*number, known, message);
  if (!f) {
    error_row(out, known, message);
    return;
  }
  const std::optional<int> minutes = parse_minutes(fields.text[1]);
  if (!minutes) {
    error_row(out, f->columns, "minutes: expected a whole number from 1 to 6039");
    return;
  }
  int asked = -1;  // all three
  if (fields.count() == field_count && !trimmed(fields.text[2]).empty()) {
    const std::string_view p = trimmed(fields.text[2]);
    if (p.find_first_not_of('$') == std::string_view::npos && p.size() <= period_names.size())
      asked = static_cast<int>(period_names.size() - p.size());
    if (asked < 0) {
      error_row(out, f->columns, "period: expected $$$, $$ or $, or nothing for all three");
      return;
    }
  }
  if (!f->band) {
    error_row(out, f->columns,
              "band " + (f->band_shown.empty() ? std::string("(none)") : f->band_shown) + " has no rates");
    return;
  }

  const RateBook::Costs& c = book->costs_of(*f->band, *minutes);
  out += ',';
  out += f->columns;
  for (std::size_t p = 0; p < c.amount.size(); ++p) {
    out += ',';
    if (asked >= 0 && static_cast<std::size_t>(asked) != p) continue;
    const Amount& a = c.amount[p];
    if (a.length > 0)
      out.append(a.text.data(), a.length);
    else
      out += amount_text(a.value);
    sums[p].add(a);
  }
  out += ",\n";
  minutes_sum += *minutes;
}

RateFilter::RateFilter(const tariff::Configuration& config, bool total)
    : RateFilter(make_rate_book(config), total) {}

RateFilter::RateFilter(std::shared_ptr<RateBook> book, bool total)
    : RateFilter(std::move(book), [total] {
        CallOptions options;
        options.total = total;
        return options;
      }()) {}

RateFilter::RateFilter(std::shared_ptr<RateBook> book, const CallOptions& options)
    : state_(std::make_unique<State>(std::move(book), options)) {}

RateFilter::~RateFilter() = default;

void RateFilter::feed(std::string_view bytes, std::string& out) {
  State& s = *state_;
  const auto too_long = [&] {
    const std::string message = "the line is longer than " + std::to_string(longest_rate_line) + " bytes";
    s.decided = true;
    if (s.calls) {
      s.calls->too_long(message, out);
      return;
    }
    out += ",,,,,,,,,,";
    append_csv_field(out, message);
    out += '\n';
    ++s.unrated;
  };
  while (!bytes.empty()) {
    const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t length =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
    const std::string_view piece = bytes.substr(0, length);
    bytes.remove_prefix(nl ? length + 1 : length);
    if (s.skipping) {
      s.skipping = !nl;
      continue;
    }
    if (s.carry.size() + piece.size() > longest_rate_line) {
      too_long();
      s.carry.clear();
      s.skipping = !nl;
      continue;
    }
    if (!nl) {
      s.carry += piece;
      continue;
    }
    if (s.carry.empty()) {
      s.line(piece, out);
    } else {
      s.carry += piece;
      s.line(s.carry, out);
      s.carry.clear();
    }
  }
}

void RateFilter::finish(std::string& out) {
  State& s = *state_;
  if (!s.carry.empty()) s.line(s.carry, out);
  s.carry.clear();
  s.skipping = false;
  if (s.calls) {
    s.calls->finish(out);
    return;
  }
  if (!s.total) return;
  out += "total," + std::to_string(s.minutes_sum) + ",,,,,";
  for (const AmountSum& sum : s.sums) {
    out += ',';
    out += sum.text();
  }
  out += ',';
  if (s.unrated > 0)
    append_csv_field(out, std::to_string(s.unrated) + (s.unrated == 1 ? " row" : " rows") + " not rated");
  out += '\n';
}

std::uint64_t RateFilter::unrated_rows() const {
  return state_->calls ? state_->calls->unrated() : state_->unrated;
}

const std::string& RateFilter::usage_error() const {
  static const std::string none;
  return state_->calls ? state_->calls->usage_error() : none;
}

int run_rate(const tariff::Configuration& config, const std::string& file, const CallOptions& options,
             std::ostream& out, std::ostream& err) {
  int fd = STDIN_FILENO;
  struct FdCloser {
    int fd;
    ~FdCloser() {
      if (fd >= 0) ::close(fd);
    }
  } closer{-1};
  const std::string name = file == "-" ? "standard input" : common::shown_text(file);
  if (file != "-") {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err << "tvquery: cannot open " << name << ": " << std::strerror(errno) << "\n";
      return exit_usage;
    }
    closer.fd = fd;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    err << "tvquery: " << name << " is a directory\n";
    return exit_usage;
  }
  // A regular file is read as fast as it goes; anything else (a pipe, a terminal, a socket) may
  // make the next read wait, so the rows so far go out before each read: a consumer sees every
  // row as soon as its line came in, and a fast producer still costs one write per read.
  const bool flush_before_read = !S_ISREG(st.st_mode);

  RateFilter filter(make_rate_book(config), options);
  const auto refused = [&] {
    err << "tvquery: " << filter.usage_error() << "\n";
    return exit_usage;
  };
  if (!filter.usage_error().empty()) return refused();
  constexpr std::size_t chunk = 64 * 1024;
  std::vector<char> buffer(chunk);
  std::string rows;
  rows.reserve(2 * chunk + 1024);
  const auto put = [&] {
    out.write(rows.data(), static_cast<std::streamsize>(rows.size()));
    rows.clear();
  };
  bool read_failed = false;
  while (out) {
    if (flush_before_read && !rows.empty()) {
      put();
      out.flush();
    }
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err << "tvquery: cannot read " << name << ": " << std::strerror(errno) << "\n";
      read_failed = true;
      break;
    }
    if (n == 0) break;
    filter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), rows);
    if (!filter.usage_error().empty()) return refused();
    if (rows.size() >= chunk) put();
  }
  if (out) {
    filter.finish(rows);
    if (!filter.usage_error().empty()) return refused();
    put();
    out.flush();
  }
  if (!out) {
    err << "tvquery: the results could not be written\n";
    return exit_no_configuration;
  }
  if (read_failed) return exit_no_configuration;
  if (const std::uint64_t unrated = filter.unrated_rows()) {
    err << "tvquery: " << unrated << (unrated == 1 ? " row" : " rows") << " could not be rated\n";
    return exit_not_found;
  }
  return exit_found;
}

}  // namespace query
