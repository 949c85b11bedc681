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

#include "common/cp437.h"
#include "common/shown_text.h"
#include "query/lookup.h"
#include "query/phone_number.h"
#include "query/prefix_table.h"
#include "query/report.h"
#include "query/tvquery.h"
#include "tariff/area_codes.h"
#include "tariff/pricing.h"

namespace query {

namespace {

constexpr std::size_t field_count = 3;  // number, minutes, period
constexpr std::array<std::string_view, tariff::period_count> period_names = {"$$$", "$$", "$"};
// Positions in the configuration's order (312, 708, 815) of tarivon's search order 708, 312, 815.
constexpr std::array<std::size_t, 3> search_order = {1, 0, 2};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A field as it goes into a row: control bytes and bytes that are no UTF-8 written as \xNN (the
// output may be a terminal), then quoted when it holds a comma or a quote or begins or ends with
// a blank.
void append_field(std::string& out, std::string_view field) {
  bool plain = field.empty() || (!is_blank(field.front()) && !is_blank(field.back()));
  for (std::size_t i = 0; plain && i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    plain = c >= 0x20 && c < 0x7F && c != ',' && c != '"';
  }
  if (plain) {
    out += field;
    return;
  }
  const std::string shown = common::shown_text(field);
  const bool quote = !shown.empty() && (is_blank(shown.front()) || is_blank(shown.back()) ||
                                        shown.find_first_of(",\"") != std::string::npos);
  if (!quote) {
    out += shown;
    return;
  }
  out += '"';
  for (const char c : shown) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The fields of one line: up to three kept, all counted. A field beginning with a quote runs to
// the closing quote, "" standing for a quote inside; only blanks may follow it.
struct Fields {
  std::array<std::string_view, field_count> text;
  std::array<std::string, field_count> unquoted;  // the text of quoted fields
  std::size_t count = 0;
  const char* problem = nullptr;
};

void split_fields(std::string_view line, Fields& f) {
  f.count = 0;
  f.problem = nullptr;
  std::size_t pos = 0;
  for (;;) {
    std::string_view field;
    std::size_t next;  // where the separator or the end stands
    if (pos < line.size() && line[pos] == '"') {
      std::string scratch;
      std::string& value = f.count < field_count ? f.unquoted[f.count] : scratch;
      value.clear();
      std::size_t i = pos + 1;
      for (;;) {
        const std::size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) {
          f.problem = "a quoted field is not closed on its line";
          return;
        }
        value.append(line.substr(i, quote - i));
        if (quote + 1 < line.size() && line[quote + 1] == '"') {
          value += '"';
          i = quote + 2;
          continue;
        }
        i = quote + 1;
        break;
      }
      while (i < line.size() && is_blank(line[i])) ++i;
      if (i < line.size() && line[i] != ',') {
        f.problem = "a quoted field has more behind its closing quote";
        return;
      }
      field = value;
      next = i;
    } else {
      next = line.find(',', pos);
      if (next == std::string_view::npos) next = line.size();
      field = line.substr(pos, next - pos);
    }
    if (f.count < field_count) f.text[f.count] = field;
    ++f.count;
    if (next >= line.size()) return;
    pos = next + 1;
  }
}

// True when the fields of `line` go out as they stand: no quotes, nothing to escape or quote.
bool echoes_as_read(std::string_view line) {
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '"') return false;
  }
  return true;
}

bool is_header(std::string_view first_field) {
  const std::string_view t = trimmed(first_field);
  constexpr std::string_view name = "number";
  if (t.size() != name.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if ((t[i] | 0x20) != name[i]) return false;
  return true;
}

// A whole number from 1 to the longest call, blanks around it allowed.
std::optional<int> parse_minutes(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > longest_call) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return value;
}

// An amount as the rows show it, with its value in whole cents for the total where the text is
// an ordinary one ("-12.34"); "inf", "nan" and amounts of absurd rates count by their value.
struct Amount {
  std::array<char, 23> text{};
  std::uint8_t length = 0;
  bool in_cents = false;
  std::int64_t cents = 0;
  float value = 0;
};

Amount make_amount(float dollars) {
  Amount a;
  const std::string text = amount_text(dollars);
  a.value = dollars;
  a.length = static_cast<std::uint8_t>(std::min(text.size(), a.text.size()));
  std::memcpy(a.text.data(), text.data(), a.length);
  if (text.size() > a.text.size()) a.length = 0;  // not kept: made again where it is needed
  const std::string_view t(text);
  const bool negative = t.starts_with('-');
  const std::string_view digits = t.substr(negative ? 1 : 0);
  const std::size_t point = digits.find('.');
  // Up to 15 digits; a sum that would leave an int64 goes on in floating point.
  if (point != std::string_view::npos && point >= 1 && point + 3 == digits.size() && digits.size() <= 16) {
    std::int64_t cents = 0;
    bool ok = true;
    for (const char c : digits) {
      if (c == '.') continue;
      ok = ok && c >= '0' && c <= '9';
      cents = cents * 10 + (c - '0');
    }
    if (ok) {
      a.in_cents = true;
      a.cents = negative ? -cents : cents;
    }
  }
  return a;
}

std::string cents_text(std::int64_t cents) {
  std::string text = cents < 0 ? "-" : "";
  const std::uint64_t c =
      cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  text += std::to_string(c / 100);
  text += '.';
  text += static_cast<char>('0' + c / 10 % 10);
  text += static_cast<char>('0' + c % 10);
  return text;
}

// What the rows show of a record: "area code,prefix,band,locality", and the band's rates.
struct Found {
  std::string columns;
  std::optional<int> band;
  std::string band_shown;
};

Found describe(const common::PrefixRecord& record, int area_code) {
  Found f;
  f.columns = std::to_string(area_code) + ",";
  append_field(f.columns,
               std::string_view(record.prefix.data(), strnlen(record.prefix.data(), record.prefix.size())));
  f.columns += ',';
  // A control byte in the band field is a line end or a NUL, never a band: none is shown.
  const auto band = static_cast<unsigned char>(record.band[0]);
  f.band_shown = band < 0x20 ? std::string() : common::cp437_to_utf8(std::string_view(record.band.data(), 1));
  append_field(f.columns, f.band_shown);
  f.columns += ',';
  std::string_view locality(record.locale.data(), strnlen(record.locale.data(), record.locale.size()));
  const std::size_t end = locality.find_last_not_of(" \t\n\r\v\f");
  append_field(f.columns,
               common::cp437_to_utf8(locality.substr(0, end == std::string_view::npos ? 0 : end + 1)));
  f.band = tariff::band_index(record.band[0]);
  return f;
}

}  // namespace

struct RateBook {
  explicit RateBook(const tariff::Configuration& config) : rates(config.rates), table(config) {
    // Each record belongs to the area whose table holds it.
    found.resize(table.records().size());
    for (const std::size_t area : search_order)
      for (int n = 0; n < 1000; ++n) {
        const char p[3] = {static_cast<char>('0' + n / 100), static_cast<char>('0' + n / 10 % 10),
                           static_cast<char>('0' + n % 10)};
        if (const common::PrefixRecord* r = table.find(area, std::string_view(p, 3)))
          found[table.index_of(r)] = describe(*r, tariff::area_codes[area]);
      }
    costs.resize(static_cast<std::size_t>(tariff::band_count) * (longest_call + 1));
  }

  // The amounts of a call of `minutes` in band `band`, priced once and kept.
  struct Costs {
    bool priced = false;
    std::array<Amount, tariff::period_count> amount;
  };
  const Costs& costs_of(int band, int minutes) {
    Costs& c = costs[static_cast<std::size_t>(band) * (longest_call + 1) + static_cast<std::size_t>(minutes)];
    if (!c.priced) {
      const std::optional<tariff::call_cost> cost =
          tariff::price_call(rates, tariff::bands[static_cast<std::size_t>(band)], minutes);
      for (std::size_t p = 0; p < c.amount.size(); ++p) c.amount[p] = make_amount((*cost)[p]);
      c.priced = true;
    }
    return c;
  }

  tariff::RateTable rates;
  PrefixTable table;
  std::vector<Found> found;  // by record
  std::vector<Costs> costs;  // by band and minutes
};

std::shared_ptr<RateBook> make_rate_book(const tariff::Configuration& config) {
  return std::make_shared<RateBook>(config);
}

struct RateFilter::State {
  State(std::shared_ptr<RateBook> rate_book, bool with_total)
      : book(std::move(rate_book)), table(book->table), found(book->found), total(with_total) {}

  void line(std::string_view text, std::string& out);
  void error_row(std::string& out, std::string_view middle, std::string_view message);
  void echo(std::string& out, std::string_view line);

  std::shared_ptr<RateBook> book;
  const PrefixTable& table;
  const std::vector<Found>& found;
  bool total;

  std::string carry;      // a line not yet ended
  bool skipping = false;  // in a line too long, up to its end
  Fields fields;
  std::string number_error;

  std::uint64_t unrated = 0;
  std::int64_t minutes_sum = 0;
  std::array<std::int64_t, tariff::period_count> cents_sum{};
  std::array<double, tariff::period_count> other_sum{};  // amounts not counted in cents
  std::array<bool, tariff::period_count> has_other{};
};

void RateFilter::State::echo(std::string& out, std::string_view line) {
  // Most lines: three plain fields, or two, with no blank at either end of one.
  if (fields.count >= 2 && fields.count <= field_count && echoes_as_read(line)) {
    bool bare = true;
    for (std::size_t k = 0; k < fields.count; ++k) {
      const std::string_view f = fields.text[k];
      bare = bare && (f.empty() || (!is_blank(f.front()) && !is_blank(f.back())));
    }
    if (bare) {
      out += line;
      if (fields.count == 2) out += ',';
      return;
    }
  }
  for (std::size_t k = 0; k < field_count; ++k) {
    if (k > 0) out += ',';
    if (k < fields.count) append_field(out, fields.text[k]);
  }
}

void RateFilter::State::error_row(std::string& out, std::string_view middle, std::string_view message) {
  out += ',';
  out += middle;
  out += ",,,,";
  append_field(out, message);
  out += '\n';
  ++unrated;
}

void RateFilter::State::line(std::string_view text, std::string& out) {
  // A byte-order mark, which some editors write, is skipped at the start of any line (not only
  // the first): a line is rated the same wherever the input was cut.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (trimmed(text).empty()) return;  // a blank line is no row

  split_fields(text, fields);
  if (fields.problem) {
    // The line as it stands, in the number column.
    append_field(out, text);
    out += ",,";
    error_row(out, ",,,", fields.problem);
    return;
  }
  if (is_header(fields.text[0])) {
    out += rate_header;
    return;
  }
  echo(out, text);
  if (fields.count < 2 || fields.count > field_count) {
    error_row(out, ",,,", "expected number,minutes[,period]");
    return;
  }
  const std::optional<PhoneNumber> number = parse_phone_number(fields.text[0], number_error);
  if (!number) {
    error_row(out, ",,,", "number: " + number_error);
    return;
  }
  const Found* f = nullptr;
  if (number->area_code) {
    const std::optional<std::size_t> area = tariff::area_index(*number->area_code);
    const auto known = [&] { return std::to_string(*number->area_code) + "," + number->prefix + ",,"; };
    if (!area) {
      error_row(out, known(),
                "area code " + area_code_text(*number->area_code) + " is not one of 708, 312 and 815");
      return;
    }
    const common::PrefixRecord* r = table.find(*area, number->prefix);
    if (!r) {
      error_row(
          out, known(),
          "prefix " + number->prefix + " is not in the database of " + std::to_string(*number->area_code));
      return;
    }
    f = &found[table.index_of(r)];
  } else {
    // A bare prefix rates only where one database alone holds it.
    std::string holders;
    for (const std::size_t area : search_order)
      if (const common::PrefixRecord* r = table.find(area, number->prefix)) {
        holders += (holders.empty() ? "" : ", ") + std::to_string(tariff::area_codes[area]);
        if (!f) f = &found[table.index_of(r)];
      }
    if (!f) {
      error_row(out, "," + number->prefix + ",,",
                "prefix " + number->prefix + " is in none of the databases");
      return;
    }
    if (holders.find(',') != std::string::npos) {
      error_row(out, "," + number->prefix + ",,",
                "prefix " + number->prefix + " is in the databases of " + holders + ": give the area code");
      return;
    }
  }
  const std::optional<int> minutes = parse_minutes(fields.text[1]);
  if (!minutes) {
    error_row(out, f->columns, "minutes: expected a whole number from 1 to 6039");
    return;
  }
  int asked = -1;  // all three
  if (fields.count == field_count && !trimmed(fields.text[2]).empty()) {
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
    std::int64_t sum = 0;
    if (a.in_cents && !__builtin_add_overflow(cents_sum[p], a.cents, &sum)) {
      cents_sum[p] = sum;
    } else if (a.in_cents) {
      // A sum beyond an int64 of cents goes on in floating point, as absurd amounts do.
      other_sum[p] += static_cast<double>(cents_sum[p]) / 100.0 + static_cast<double>(a.value);
      cents_sum[p] = 0;
      has_other[p] = true;
    } else {
      other_sum[p] += static_cast<double>(a.value);
      has_other[p] = true;
    }
  }
  out += ",\n";
  minutes_sum += *minutes;
}

RateFilter::RateFilter(const tariff::Configuration& config, bool total)
    : RateFilter(make_rate_book(config), total) {}

RateFilter::RateFilter(std::shared_ptr<RateBook> book, bool total)
    : state_(std::make_unique<State>(std::move(book), total)) {}

RateFilter::~RateFilter() = default;

void RateFilter::feed(std::string_view bytes, std::string& out) {
  State& s = *state_;
  const auto too_long = [&] {
    out += ",,,,,,,,,,";
    append_field(out, "the line is longer than " + std::to_string(longest_rate_line) + " bytes");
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
  if (!s.total) return;
  out += "total," + std::to_string(s.minutes_sum) + ",,,,,";
  for (std::size_t p = 0; p < s.cents_sum.size(); ++p) {
    out += ',';
    if (s.has_other[p])
      out += amount_text(static_cast<float>(s.other_sum[p] + static_cast<double>(s.cents_sum[p]) / 100.0));
    else
      out += cents_text(s.cents_sum[p]);
  }
  out += ',';
  if (s.unrated > 0)
    append_field(out, std::to_string(s.unrated) + (s.unrated == 1 ? " row" : " rows") + " not rated");
  out += '\n';
}

std::uint64_t RateFilter::unrated_rows() const {
  return state_->unrated;
}

int run_rate(const tariff::Configuration& config, const std::string& file, bool total, std::ostream& out,
             std::ostream& err) {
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

  RateFilter filter(config, total);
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
    if (rows.size() >= chunk) put();
  }
  if (out) {
    filter.finish(rows);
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
