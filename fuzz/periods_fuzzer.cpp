// Fuzzes the reader of PERIODS.CFG: any bytes as the schedule, against a plain model of its rules
// (a period, the days, an optional time range running on past midnight; holidays; comments).
// A schedule read gives every minute of the week the period of the rules that cover it and every
// holiday its period; one refused names the line the model refuses, or the first minute no rule
// covers. Read twice it comes out the same, and its own text reads back as the same week.
//
// Input: the text of the file.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "tariff/period_week.h"

namespace {

using fuzz::check;
using tariff::minutes_per_day;
using tariff::minutes_per_week;
using tariff::PeriodWeek;

// The name messages begin with: one whose ESC must come out shown, never as itself.
constexpr std::string_view file_name = "P\x1B";
constexpr std::string_view shown_name = "P\\x1B";

bool same_in_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<int> period_of(std::string_view w) {
  if (w == "$$$") return 0;
  if (w == "$$") return 1;
  if (w == "$") return 2;
  return std::nullopt;
}

std::optional<int> weekday_of(std::string_view w) {
  constexpr std::array<std::string_view, 7> names = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  for (int d = 0; d < 7; ++d)
    if (same_in_any_case(w, names[static_cast<std::size_t>(d)])) return d;
  return std::nullopt;
}

bool digits(std::string_view s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

int number_of(std::string_view s) {
  int n = 0;
  for (const char c : s) n = n * 10 + (c - '0');
  return n;
}

// "HH:MM", 00:00 to 24:00.
std::optional<int> clock_of(std::string_view s) {
  if (s.size() != 5 || s[2] != ':' || !digits(s.substr(0, 2)) || !digits(s.substr(3))) return std::nullopt;
  const int h = number_of(s.substr(0, 2)), m = number_of(s.substr(3));
  if (m >= 60 || h * 60 + m > minutes_per_day) return std::nullopt;
  return h * 60 + m;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, counted a day at a time
// from the start of its year.
std::optional<std::int64_t> date_of(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s.substr(0, 4)) || !digits(s.substr(5, 2)) ||
      !digits(s.substr(8, 2)))
    return std::nullopt;
  const int y = number_of(s.substr(0, 4)), m = number_of(s.substr(5, 2)), d = number_of(s.substr(8, 2));
  const auto leap = [](int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; };
  const int lengths[12] = {31, leap(y) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > lengths[m - 1]) return std::nullopt;
  std::int64_t day = 0;
  for (int year = 1970; year < y; ++year) day += leap(year) ? 366 : 365;
  for (int year = y; year < 1970; ++year) day -= leap(year) ? 366 : 365;
  for (int month = 1; month < m; ++month) day += lengths[month - 1];
  return day + d - 1;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    const bool blank = i == line.size() || line[i] == ' ' || line[i] == '\t';
    if (!blank && start == std::string_view::npos) start = i;
    if (blank && start != std::string_view::npos) {
      words.push_back(line.substr(start, i - start));
      start = std::string_view::npos;
    }
  }
  return words;
}

// The days of "*" or "Mon,Wed-Fri" ("Sun-Tue" runs through the end of the week); empty when wrong.
std::vector<int> days_of(std::string_view s) {
  std::vector<int> days;
  if (s == "*") return {0, 1, 2, 3, 4, 5, 6};
  for (std::size_t from = 0;;) {
    const std::size_t comma = std::min(s.find(',', from), s.size());
    const std::string_view item = s.substr(from, comma - from);
    const std::size_t dash = std::min(item.find('-'), item.size());
    const std::optional<int> first = weekday_of(item.substr(0, dash));
    const std::optional<int> last = dash == item.size() ? first : weekday_of(item.substr(dash + 1));
    if (!first || !last) return {};
    for (int d = *first;; d = (d + 1) % 7) {
      days.push_back(d);
      if (d == *last) break;
    }
    if (comma == s.size()) return days;
    from = comma + 1;
  }
}

struct Model {
  std::array<int, minutes_per_week> period{};  // -1: no rule covers it
  std::map<std::int64_t, int> holidays;
  int refused_line = 0;  // the line refused, 0 for none
};

// False when the line is refused.
bool model_line(std::string_view line, Model& model) {
  const std::vector<std::string_view> w = words_of(line.substr(0, line.find('#')));
  if (w.empty()) return true;
  if (same_in_any_case(w[0], "holiday")) {
    if (w.size() != 3) return false;
    const std::optional<std::int64_t> day = date_of(w[1]);
    const std::optional<int> p = period_of(w[2]);
    if (!day || !p) return false;
    const auto [at, added] = model.holidays.emplace(*day, *p);
    return added || at->second == *p;
  }
  const std::optional<int> p = period_of(w[0]);
  if (!p || w.size() < 2 || w.size() > 3) return false;
  const std::vector<int> days = days_of(w[1]);
  if (days.empty()) return false;
  int from = 0, to = minutes_per_day;
  if (w.size() == 3) {
    const std::size_t dash = w[2].find('-');
    if (dash == std::string_view::npos) return false;
    const std::optional<int> a = clock_of(w[2].substr(0, dash)), b = clock_of(w[2].substr(dash + 1));
    if (!a || !b || *a == minutes_per_day || *a == *b) return false;
    from = *a;
    to = *b > *a ? *b : *b + minutes_per_day;
  }
  for (const int d : days)
    for (int m = d * minutes_per_day + from; m < d * minutes_per_day + to; ++m) {
      int& at = model.period[static_cast<std::size_t>(m % minutes_per_week)];
      if (at >= 0 && at != *p) return false;
      at = *p;
    }
  return true;
}

Model model_of(std::string_view text) {
  Model model;
  model.period.fill(-1);
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (++number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!model_line(line, model)) {
      model.refused_line = number;
      return model;
    }
  }
  return model;
}

std::string minute_text(int m) {
  constexpr std::array<std::string_view, 7> names = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const int h = m % minutes_per_day / 60, min = m % 60;
  return std::string(names[static_cast<std::size_t>(m / minutes_per_day)]) + " " + char('0' + h / 10) +
         char('0' + h % 10) + ":" + char('0' + min / 10) + char('0' + min % 10);
}

bool same_week(const PeriodWeek& a, const PeriodWeek& b) {
  for (int m = 0; m < minutes_per_week; ++m)
    if (a.at(m) != b.at(m)) return false;
  if (a.holidays().size() != b.holidays().size()) return false;
  for (std::size_t k = 0; k < a.holidays().size(); ++k)
    if (a.holidays()[k].day != b.holidays()[k].day || a.holidays()[k].period != b.holidays()[k].period)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<PeriodWeek> week = tariff::parse_periods(text, file_name, error);

  std::string error_again;
  const std::optional<PeriodWeek> again = tariff::parse_periods(text, file_name, error_again);
  check(week.has_value() == again.has_value() && error == error_again, "the same text read otherwise twice");
  if (week) check(same_week(*week, *again), "the same text read as two weeks");

  const Model model = model_of(text);
  int gap = -1;
  for (int m = 0; m < minutes_per_week && gap < 0 && model.refused_line == 0; ++m)
    if (model.period[static_cast<std::size_t>(m)] < 0) gap = m;

  if (!week) {
    check(model.refused_line > 0 || gap >= 0, "a schedule refused that covers the week");
    const std::string where =
        model.refused_line > 0
            ? std::string(shown_name) + ":" + std::to_string(model.refused_line) + ": "
            : std::string(shown_name) + ": no rule gives " + minute_text(gap) + " a period";
    check(error.starts_with(where), "a refusal that names another line or minute");
    for (const char c : error)
      check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte in the message");
    return 0;
  }
  check(model.refused_line == 0 && gap < 0, "a schedule read that has a line wrong or a minute uncovered");

  // Every minute the period of the rules that cover it; every holiday its period for the whole date.
  for (int m = 0; m < minutes_per_week; ++m)
    check(week->at(m) == model.period[static_cast<std::size_t>(m)], "a minute in another period");
  check(week->holidays().size() == model.holidays.size(), "not one holiday for each date");
  std::size_t k = 0;
  for (const auto& [day, period] : model.holidays) {
    check(week->holidays()[k].day == day && week->holidays()[k].period == period, "a holiday read otherwise");
    ++k;
    for (const int minute : {0, 12 * 60, minutes_per_day - 1})
      check(week->on(day, minute) == period, "a holiday's minute in the week's period");
    if (!model.holidays.contains(day + 1)) {
      // 1970-01-01 was a Thursday.
      const int weekday = static_cast<int>(((day + 1) % 7 + 7 + 3) % 7);
      check(week->on(day + 1, 0) == week->at(weekday * minutes_per_day),
            "an ordinary date in another period");
    }
  }

  // Its own text is a schedule of the same week, and written again the same text.
  const std::string written = week->text();
  std::string written_error;
  const std::optional<PeriodWeek> back = tariff::parse_periods(written, file_name, written_error);
  check(back.has_value(), "the text of a week that does not read back");
  check(same_week(*week, *back), "the text of a week that reads back as another");
  check(back->text() == written, "the text of a week written otherwise the second time");
  return 0;
}
