// Start times of calls: reading the forms call records write, dates by arithmetic, and the zone's
// offset asked of the C library once per day rather than once per row.
#include "query/start_time.h"

#include <time.h>

#include <algorithm>

#include "common/ascii.h"
#include "common/civil_date.h"

namespace query {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

constexpr std::string_view expected_start =
    "start: expected a date and time (2026-12-25 14:03:00, 2026-12-25T14:03, with a zone Z, +01:00 or -0600)";

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// Reads `count` digits at `pos`.
[[gnu::always_inline]] inline bool digits(std::string_view text, std::size_t& pos, std::size_t count,
                                          int& value) {
  value = 0;
  for (std::size_t k = 0; k < count; ++k, ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  return true;
}

bool is_blank(char c) {
  return common::ascii::is_in(c, common::ascii::blanks);
}

void append_two(std::string& text, int n) {
  text += static_cast<char>('0' + n / 10);
  text += static_cast<char>('0' + n % 10);
}

}  // namespace

int LocalZone::ask(std::int64_t utc_seconds) {
  ++library_calls_;
  const time_t t = static_cast<time_t>(utc_seconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

int LocalZone::offset_at(std::int64_t utc_seconds) {
  const std::int64_t day = floor_div(utc_seconds, seconds_per_day);
  Day& d = days_[static_cast<std::size_t>(day) % days_.size()];
  if (d.day != day) {
    // A zone changes its offset at most once a day: when the day's two ends differ, the moment of
    // the change lies between them.
    const std::int64_t first = day * seconds_per_day;
    d.day = day;
    d.before = ask(first);
    d.after = ask(first + seconds_per_day - 1);
    d.change = first + seconds_per_day;
    if (d.before != d.after) {
      std::int64_t low = first, high = first + seconds_per_day - 1;  // ask(high) == after
      while (high - low > 1) {
        const std::int64_t mid = low + (high - low) / 2;
        (ask(mid) == d.after ? high : low) = mid;
      }
      d.change = high;
    }
  }
  return utc_seconds < d.change ? d.before : d.after;
}

namespace {

// The start as the records most often write it, "2026-12-25 14:03:00" or "2026-12-25 14:03"
// without a zone, read at once; nothing for any other text, and for one with anything wrong in it,
// which the long way reads and names.
std::optional<WallMinute> common_form(std::string_view text) {
  if (!(text.size() == 16 || (text.size() == 19 && text[16] == ':')) || text[4] != '-' || text[7] != '-' ||
      text[10] != ' ' || text[13] != ':')
    return std::nullopt;
  const auto two = [&](std::size_t i) {
    const int a = text[i] - '0', b = text[i + 1] - '0';
    return a >= 0 && a <= 9 && b >= 0 && b <= 9 ? a * 10 + b : -1;
  };
  const int century = two(0), year = two(2), month = two(5), day = two(8), hour = two(11), minute = two(14);
  const int second = text.size() == 19 ? two(17) : 0;
  if (century >= 0 && year >= 0 && common::is_valid_date(century * 100 + year, month, day) && hour >= 0 &&
      hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60)
    return WallMinute{common::day_number(century * 100 + year, month, day), hour * 60 + minute};
  return std::nullopt;
}

// A start taken apart, its values not yet checked.
struct StartFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::optional<int> offset;  // seconds east of UTC, when a zone is given
  std::string_view time;      // the time of day as written, for a message
};

// The zone at `pos`, if any: "Z", or "+HH", "+HHMM", "+HH:MM" (or '-'); false for anything else.
bool read_zone(std::string_view text, std::size_t& pos, std::optional<int>& offset) {
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    offset = 0;
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const bool west = text[pos++] == '-';
    int h = 0, m = 0;
    if (!digits(text, pos, 2, h)) return false;
    // The minutes may be left out, but not behind a colon.
    const bool colon = pos < text.size() && text[pos] == ':';
    if (colon) ++pos;
    if ((colon || pos < text.size()) && !digits(text, pos, 2, m)) return false;
    if (h > 23 || m > 59) return false;
    offset = (west ? -1 : 1) * (h * 3600 + m * 60);
  }
  return true;
}

// The date, "T" or blanks, the time with optional seconds (and a fraction), an optional zone, and
// nothing behind them; false when `text` is not in that form.
bool read_fields(std::string_view text, StartFields& f) {
  std::size_t pos = 0;
  if (!digits(text, pos, 4, f.year) || pos >= text.size() || text[pos++] != '-' ||
      !digits(text, pos, 2, f.month) || pos >= text.size() || text[pos++] != '-' ||
      !digits(text, pos, 2, f.day))
    return false;
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't')) {
    ++pos;
  } else {
    const std::size_t blanks = pos;
    while (pos < text.size() && is_blank(text[pos])) ++pos;
    if (pos == blanks) return false;
  }
  const std::size_t time_at = pos;
  if (!digits(text, pos, 2, f.hour) || pos >= text.size() || text[pos++] != ':' ||
      !digits(text, pos, 2, f.minute))
    return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!digits(text, pos, 2, f.second)) return false;
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
      const std::size_t point = ++pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos == point) return false;
    }
  }
  f.time = text.substr(time_at, pos - time_at);
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  return read_zone(text, pos, f.offset) && pos == text.size();
}

}  // namespace

std::optional<WallMinute> parse_start(std::string_view text, LocalZone& zone, std::string& error) {
  text = common::ascii::trim(text);
  if (const std::optional<WallMinute> start = common_form(text)) return start;
  StartFields f;
  if (!read_fields(text, f)) {
    error = expected_start;
    return std::nullopt;
  }
  if (!common::is_valid_date(f.year, f.month, f.day)) {
    error = "start: " + std::string(text.substr(0, 10)) + " is no date";
    return std::nullopt;
  }
  // 23:59:60 is a leap second, which belongs to its minute.
  if (f.hour > 23 || f.minute > 59 || f.second > 60) {
    error = "start: " + std::string(f.time) + " is no time of day";
    return std::nullopt;
  }
  std::int64_t days = common::day_number(f.year, f.month, f.day);
  int minute_of_day = f.hour * 60 + f.minute;
  if (f.offset) {
    // The seconds only place the start in its minute: a leap second stays in the minute it ends.
    const std::int64_t utc = days * seconds_per_day + minute_of_day * 60 + std::min(f.second, 59) - *f.offset;
    const std::int64_t local = utc + zone.offset_at(utc);
    days = floor_div(local, seconds_per_day);
    minute_of_day = static_cast<int>((local - days * seconds_per_day) / 60);
  }
  return WallMinute{days, minute_of_day};
}

std::string date_text(std::int64_t day) {
  std::string text = month_text(day);
  text += '-';
  append_two(text, common::civil_date(day).day);
  return text;
}

std::string month_text(std::int64_t day) {
  const common::CivilDate d = common::civil_date(day);
  std::string text = std::to_string(d.year);
  text += '-';
  append_two(text, d.month);
  return text;
}

}  // namespace query
