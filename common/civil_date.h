// Dates of the proleptic Gregorian calendar as day numbers (days since 1970-01-01), by arithmetic
// alone: no time zone, no library call, so a date costs the same whatever the machine's settings.
#pragma once

#include <cstdint>
#include <string>

namespace common {

constexpr bool is_leap_year(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int days_in_month(int year, int month) {
  constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

constexpr bool is_valid_date(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

// The day number of a valid date; years count from March so that the leap day ends a year.
constexpr std::int64_t day_number(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  int year;
  int month;
  int day;
  friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr CivilDate civil_date(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

// 0 for Monday to 6 for Sunday; 1970-01-01 was a Thursday.
constexpr int weekday(std::int64_t days) {
  const std::int64_t w = (days + 3) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

// The month of a day number as ISO 8601 writes it, "2026-12", the year in four digits (the year
// 325 is 0325, as a reader of the form takes it); and the whole date, "2026-12-25".
inline std::string month_text(std::int64_t day) {
  const CivilDate d = civil_date(day);
  std::string text = std::to_string(d.year);
  if (d.year >= 0 && text.size() < 4) text.insert(0, 4 - text.size(), '0');
  text += '-';
  text += static_cast<char>('0' + d.month / 10);
  text += static_cast<char>('0' + d.month % 10);
  return text;
}

inline std::string date_text(std::int64_t day) {
  const int day_of_month = civil_date(day).day;
  std::string text = month_text(day);
  text += '-';
  text += static_cast<char>('0' + day_of_month / 10);
  text += static_cast<char>('0' + day_of_month % 10);
  return text;
}

}  // namespace common
