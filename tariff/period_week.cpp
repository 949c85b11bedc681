// The week of rate periods: the standard week, the period at a minute, the schedule as text.
#include "tariff/period_week.h"

#include <algorithm>

#include "common/civil_date.h"

namespace tariff {

namespace {

// Holds a week as one period index per minute, counted from Monday 00:00, with holidays kept apart
// as a sorted list of dates. The standard week is computed minute by minute and handed to the same
// constructor as a week given in full. Lookups by date try the holidays before the week, and the
// text form folds the minutes back into rules that can be parsed again.
std::string clock_text(int minute_of_day) {
  const int h = minute_of_day / 60, m = minute_of_day % 60;
  return {static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10), ':',
          static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10)};
}

}  // namespace

// Minute 2430 is 1 * 1440 + 990, hence "Tue 16:30". The argument must be below minutes_per_week,
// or the index runs past weekday_names.
std::string week_minute_text(int minute_of_week) {
  return std::string(weekday_names[static_cast<std::size_t>(minute_of_week / minutes_per_day)]) + " " +
         clock_text(minute_of_week % minutes_per_day);
}

PeriodWeek PeriodWeek::standard() {
  constexpr int peak = 0, evening = 1, night = 2;
  std::array<std::uint8_t, minutes_per_week> minutes{};
  for (int day = 0; day < 7; ++day)
    for (int m = 0; m < minutes_per_day; ++m) {
      const bool weekday = day < 5;
      // Night is the default, so the hours before 08:00 and from 23:00 need no branch of their
      // own.
      int p = night;
      if (m >= 8 * 60 && m < 17 * 60)
        p = weekday ? peak : night;
      else if (m >= 17 * 60 && m < 23 * 60)
        p = day == 5 ? night : evening;  // Saturday evening is night rate
      minutes[static_cast<std::size_t>(day * minutes_per_day + m)] = static_cast<std::uint8_t>(p);
    }
  return PeriodWeek(minutes, {});
}

// The order of the holidays is taken on trust from the caller; holiday_period's binary search
// misses dates if they are not sorted.
PeriodWeek::PeriodWeek(const std::array<std::uint8_t, minutes_per_week>& minutes,
                       std::vector<Holiday> holidays)
    : minutes_(minutes), holidays_(std::move(holidays)) {}

std::optional<int> PeriodWeek::holiday_period(std::int64_t day) const {
  const auto h = std::lower_bound(holidays_.begin(), holidays_.end(), day,
                                  [](const Holiday& x, std::int64_t d) { return x.day < d; });
  if (h != holidays_.end() && h->day == day) return h->period;
  return std::nullopt;
}

std::string PeriodWeek::text() const {
  // Each run of one period within a day, the days that have the same run written together
  // ("$$ Mon-Fri,Sun 17:00-23:00"), in the order the runs first come in the week.
  struct Run {
    int start, end, period;
    unsigned days;
  };
  std::vector<Run> runs;
  for (int day = 0; day < 7; ++day) {
    const int base = day * minutes_per_day;
    // Runs are cut at midnight, so the night rate of the standard week comes out as 00:00-08:00
    // and 23:00-24:00, two separate rules.
    for (int start = 0; start < minutes_per_day;) {
      int end = start + 1;
      while (end < minutes_per_day && at(base + end) == at(base + start)) ++end;
      const int period = at(base + start);
      const auto same = std::find_if(runs.begin(), runs.end(), [&](const Run& r) {
        return r.start == start && r.end == end && r.period == period;
      });
      if (same != runs.end())
        same->days |= 1u << day;
      else
        runs.push_back({start, end, period, 1u << day});
      start = end;
    }
  }
  std::string text;
  for (const Run& r : runs) {
    text.append(period_names[static_cast<std::size_t>(r.period)]).append(" ");
    for (int day = 0, first = true; day < 7; ++day) {
      // Only the first day of a stretch gets past this test. Mon-Fri with Sun has bits 0 to 4 and
      // 6: day 0 opens a stretch up to 4, days 1 to 4 are skipped, and day 6 opens another.
      if (!(r.days & (1u << day)) || (day > 0 && (r.days & (1u << (day - 1))))) continue;
      int last = day;
      while (last < 6 && (r.days & (1u << (last + 1)))) ++last;
      if (!first) text += ',';
      first = false;
      text.append(weekday_names[static_cast<std::size_t>(day)]);
      if (last > day) text.append("-").append(weekday_names[static_cast<std::size_t>(last)]);
    }
    // A run over the whole day is written without times, which the parser reads as 00:00 to 24:00.
    // An end of 1440 comes out as 24:00.
    if (r.start > 0 || r.end < minutes_per_day)
      text.append(" ").append(clock_text(r.start) + "-" + clock_text(r.end));
    text += '\n';
  }
  for (const Holiday& h : holidays_)
    text.append("holiday ")
        .append(common::date_text(h.day))
        .append(" ")
        .append(period_names[static_cast<std::size_t>(h.period)]) += '\n';
  return text;
}

}  // namespace tariff
