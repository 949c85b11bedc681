// The week of rate periods: which of $$$, $$ and $ is in force at each minute of the week, and the
// holidays that hold one period for a whole date. Read from PERIODS.CFG, or the usual long-distance
// week when there is none.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/civil_date.h"
#include "tariff/config.h"
#include "tariff/periods.h"

namespace tariff {

constexpr std::string_view periods_file_name = "PERIODS.CFG";

constexpr int minutes_per_day = 24 * 60;
constexpr int minutes_per_week = 7 * minutes_per_day;
constexpr std::array<std::string_view, 7> weekday_names = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// "Tue 16:30" for a minute of the week counted from Monday 00:00.
std::string week_minute_text(int minute_of_week);

struct Holiday {
  std::int64_t day;  // days since 1970-01-01
  int period;
};

class PeriodWeek {
 public:
  // $$$ Monday to Friday 08:00-17:00, $$ Sunday to Friday 17:00-23:00, $ every night
  // 23:00-08:00 and all Saturday and Sunday until 17:00.
  static PeriodWeek standard();

  // A week whose minutes are given in full; holidays sorted by day, one per day.
  PeriodWeek(const std::array<std::uint8_t, minutes_per_week>& minutes, std::vector<Holiday> holidays);

  int at(int minute_of_week) const { return minutes_[static_cast<std::size_t>(minute_of_week)]; }

  // The period at `minute_of_day` of the date `day` (days since 1970-01-01): the date's holiday
  // period when it is one, else the week's.
  int on(std::int64_t day, int minute_of_day) const {
    if (!holidays_.empty())
      if (const std::optional<int> p = holiday_period(day)) return *p;
    return at(common::weekday(day) * minutes_per_day + minute_of_day);
  }

  const std::vector<Holiday>& holidays() const { return holidays_; }

  // The schedule in the file's own format, one rule per run of a period within a day, then the
  // holidays: read back, it is the same week.
  std::string text() const;

 private:
  std::optional<int> holiday_period(std::int64_t day) const;

  std::array<std::uint8_t, minutes_per_week> minutes_;
  std::vector<Holiday> holidays_;
};

// Reads a schedule. `file_name` starts every message ("PERIODS.CFG:4: ...", the line counted from
// 1); nothing, with the message in `error`, for a line that cannot be read, a minute that no rule
// covers or that two rules give different periods, or a date that two holidays give different
// periods.
std::optional<PeriodWeek> parse_periods(std::string_view text, std::string_view file_name,
                                        std::string& error);

// The schedule in force and where it came from: the path of the PERIODS.CFG found, or empty for
// the standard week.
struct LoadedPeriods {
  PeriodWeek week;
  std::string source;
  std::vector<std::string> warnings;  // files of other users the lookup passed over
};

// Finds PERIODS.CFG in the places of TARIVON.CFG, by the same trust rule (locate_settings,
// beside_configuration), and reads it; the standard week when there is none. Nothing, with the message in
// `error`, when the file found cannot be read or is wrong.
std::optional<LoadedPeriods> load_periods(const ConfigSearch& search, std::string& error);

}  // namespace tariff
