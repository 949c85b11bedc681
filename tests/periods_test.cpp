// The week of rate periods: the standard week minute by minute, PERIODS.CFG's rules, holidays, and
// the messages for a schedule that cannot be used.
#include <gtest/gtest.h>

#include "common/civil_date.h"
#include "tariff/period_week.h"
#include "tests/support/files.h"

namespace {

using tariff::PeriodWeek;

// The example of a file: the standard week, nights and weekend overlapping where they agree.
constexpr std::string_view usual_week =
    "# the usual long-distance week\n"
    "$$$ Mon-Fri 08:00-17:00\n"
    "$$ Sun-Fri 17:00-23:00\n"
    "$ * 23:00-08:00   # every night\n"
    "$ Sat\n"
    "$ Sun 00:00-17:00\n";

// Day 0 is Monday, and clock must be exactly HH:MM, as its digits are taken by place. Day 1 at
// "08:30" is 8 * 60 + 30 = 510 minutes into Tuesday, minute 1950 of the week. The answer is a
// std::string so that comparing it with a const char* compares text.
std::string period_at(const PeriodWeek& week, int day, const char* clock) {
  const int minute = ((clock[0] - '0') * 10 + clock[1] - '0') * 60 + (clock[3] - '0') * 10 + clock[4] - '0';
  return std::string(
      tariff::period_names[static_cast<std::size_t>(week.at(day * tariff::minutes_per_day + minute))]);
}

// Each change of period is probed at the last minute before it and the first minute of it, so a
// range that ends one minute early or late shows.
TEST(PeriodWeek, StandardWeekAtEachBoundaryOfEachDay) {
  // Per day: 07:59, 08:00, 16:59, 17:00, 22:59, 23:00.
  const char* const clocks[] = {"07:59", "08:00", "16:59", "17:00", "22:59", "23:00"};
  const std::array<std::array<const char*, 6>, 7> expected = {{
      {"$", "$$$", "$$$", "$$", "$$", "$"},  // Mon
      {"$", "$$$", "$$$", "$$", "$$", "$"},  // Tue
      {"$", "$$$", "$$$", "$$", "$$", "$"},  // Wed
      {"$", "$$$", "$$$", "$$", "$$", "$"},  // Thu
      {"$", "$$$", "$$$", "$$", "$$", "$"},  // Fri
      {"$", "$", "$", "$", "$", "$"},        // Sat
      {"$", "$", "$", "$$", "$$", "$"},      // Sun
  }};
  std::string error;
  const std::optional<PeriodWeek> file = tariff::parse_periods(usual_week, "PERIODS.CFG", error);
  ASSERT_TRUE(file) << error;
  // The built-in week and the one read from usual_week must both fit the same table, which ties
  // the file syntax to the standard week.
  for (const PeriodWeek& week : {PeriodWeek::standard(), *file})
    for (int day = 0; day < 7; ++day)
      for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(period_at(week, day, clocks[k]), expected[static_cast<std::size_t>(day)][k])
            << tariff::weekday_names[static_cast<std::size_t>(day)] << " " << clocks[k];
}

// Text and parser are held to each other: what text() writes, parse_periods must read back to the
// same period in each minute. Runs are written per day, so the night 23:00-08:00 comes out as
// 23:00-24:00 and 00:00-08:00, and a day of one period has no times.
TEST(PeriodWeek, TextReadsBackAsTheSameWeek) {
  std::string error;
  const std::string text = PeriodWeek::standard().text();
  // The days with the same runs are written together.
  EXPECT_EQ(text,
            "$ Mon-Fri 00:00-08:00\n$$$ Mon-Fri 08:00-17:00\n$$ Mon-Fri,Sun 17:00-23:00\n$ Mon-Fri,Sun "
            "23:00-24:00\n"
            "$ Sat\n$ Sun 00:00-17:00\n");
  // The text ends in a line end, so a holiday rule can be appended to it directly.
  const std::optional<PeriodWeek> again =
      tariff::parse_periods(text + "holiday 2026-12-25 $\n", "PERIODS.CFG", error);
  ASSERT_TRUE(again) << error;
  // ASSERT rather than EXPECT: one wrong rule would otherwise report hundreds of minutes.
  for (int m = 0; m < tariff::minutes_per_week; ++m)
    ASSERT_EQ(again->at(m), PeriodWeek::standard().at(m)) << m;
  EXPECT_TRUE(again->text().ends_with("\nholiday 2026-12-25 $\n"));

  // Weeks whose days differ, with runs past midnight and across the end of the week.
  for (const std::string_view week :
       {"$ * 02:00-22:00\n$$ Mon-Sun 22:00-02:00\n",
        "$ * 13:00-12:00\n$$$ sat-MON 12:00-13:00\n$ Tue-Fri 12:00-13:00\n",
        "$$ Mon,Wed,Fri\n$ Tue,Thu\n$$$ Sat-Sun 00:00-00:01\n$ Sat-Sun 00:01-24:00\n"}) {
    const std::optional<PeriodWeek> first = tariff::parse_periods(week, "P", error);
    ASSERT_TRUE(first) << error;
    // The minutes are compared, not the wording: these rules wrap past midnight or Sunday, and
    // text() may group the days differently from the input.
    const std::optional<PeriodWeek> second = tariff::parse_periods(first->text(), "P", error);
    ASSERT_TRUE(second) << first->text() << error;
    for (int m = 0; m < tariff::minutes_per_week; ++m) ASSERT_EQ(second->at(m), first->at(m)) << week << m;
  }
}

// The reader takes a year of four digits, so the text writes every year so: one before 1000 too.
TEST(PeriodWeek, HolidaysOfEveryYearReadBackFromTheText) {
  std::string error;
  const std::optional<PeriodWeek> week = tariff::parse_periods(
      "$ *\nholiday 0001-01-01 $$\nholiday 0325-12-25 $$$\nholiday 9999-12-31 $$\n", "P", error);
  ASSERT_TRUE(week) << error;
  // "$ *" comes back as "$ Mon-Sun", and the years keep their leading zeros, without which the
  // reader would refuse them.
  EXPECT_EQ(week->text(),
            "$ Mon-Sun\nholiday 0001-01-01 $$\nholiday 0325-12-25 $$$\nholiday 9999-12-31 $$\n");
  const std::optional<PeriodWeek> again = tariff::parse_periods(week->text(), "P", error);
  ASSERT_TRUE(again) << error;
  // Once written by text(), a schedule no longer changes: reading and writing it again gives the
  // same bytes.
  EXPECT_EQ(again->text(), week->text());
}

TEST(PeriodWeek, HolidayHoldsItsPeriodForTheWholeDate) {
  std::string error;
  // The second holiday line repeats the first date with the same period, which is allowed; only a
  // different period for that date is an error.
  const std::optional<PeriodWeek> week = tariff::parse_periods(
      std::string(usual_week) +
          "holiday 2026-12-25 $\nHOLIDAY 2026-12-25 $  # agrees\nholiday 2027-01-01 $$\n",
      "PERIODS.CFG", error);
  ASSERT_TRUE(week) << error;
  const std::int64_t christmas = common::day_number(2026, 12, 25);  // a Friday
  EXPECT_EQ(common::weekday(christmas), 4);
  // The numbers index period_names: 0 is $$$, 1 is $$, 2 is $. An ordinary Friday has 0 at 10:00
  // and 1 at 18:00, so 2 at both times can only come from the holiday.
  EXPECT_EQ(week->on(christmas, 10 * 60), 2);
  EXPECT_EQ(week->on(christmas, 18 * 60), 2);
  EXPECT_EQ(week->on(christmas - 1, 10 * 60), 0);  // the day before is an ordinary Thursday
  EXPECT_EQ(week->on(christmas + 1, 0), 2);
  // Also a Friday, where 03:00 would be 2 without the holiday: a holiday can raise the period as
  // well as lower it.
  EXPECT_EQ(week->on(common::day_number(2027, 1, 1), 3 * 60), 1);
  // Three holiday lines but two dates: the agreeing repeat adds no entry.
  EXPECT_EQ(week->holidays().size(), 2u);
}

TEST(ParsePeriods, RulesThatAreReadAsTheyAreMeant) {
  struct Case {
    std::string_view text;
    int day;
    const char* clock;
    const char* period;
  };
  // Every minute needs a rule, so each text fills the rest of the week around the rule on trial.
  // "$ * 13:00-12:00" runs 23 hours into the next day and leaves just 12:00-13:00 open. Monday
  // 01:59 in the first text belongs to the range that began on Sunday at 22:00.
  const Case cases[] = {
      // A range running past midnight goes on into the next day, Sunday into Monday.
      {"$ * 02:00-22:00\n$$ Mon-Sun 22:00-02:00\n", 0, "01:59", "$$"},
      {"$ * 02:00-22:00\n$$ Mon-Sun 22:00-02:00\n", 0, "02:00", "$"},
      {"$ * 02:00-22:00\n$$ Mon-Sun 22:00-02:00\n", 6, "23:59", "$$"},
      // A day range running through the end of the week, a list of days, names in any case.
      {"$ * 13:00-12:00\n$$$ sat-MON 12:00-13:00\n$ Tue-Fri 12:00-13:00\n", 6, "12:30", "$$$"},
      {"$ * 13:00-12:00\n$$$ sat-MON 12:00-13:00\n$ Tue-Fri 12:00-13:00\n", 1, "12:30", "$"},
      {"$ * 00:01-24:00\n$$ Mon,Wed 00:00-00:01\n$ Tue,Thu-Sun 00:00-00:01\n", 2, "00:00", "$$"},
      {"$ * 00:01-24:00\n$$ Mon,Wed 00:00-00:01\n$ Tue,Thu-Sun 00:00-00:01\n", 3, "00:00", "$"},
      // CR LF lines, a byte-order mark, blank and comment lines.
      {"\xEF\xBB\xBF# week\r\n\r\n$$ *\r\n", 3, "12:00", "$$"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<PeriodWeek> week = tariff::parse_periods(c.text, "P", error);
    ASSERT_TRUE(week) << c.text << error;
    EXPECT_EQ(period_at(*week, c.day, c.clock), c.period) << c.text << " day " << c.day << " " << c.clock;
  }
}

TEST(ParsePeriods, ScheduleThatCannotBeUsedNamesFileLineAndMinute) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"$$$ Mon-Fri 08:00-17:00\n$$ Mon-Fri 16:30-23:00\n",
       "/etc/PERIODS.CFG:2: Mon 16:30 is $$ here but $$$ on line 1"},
      {"$ *\n$$$ Mon-Fri 08:00-16:30\n", "/etc/PERIODS.CFG:2: Mon 08:00 is $$$ here but $ on line 1"},
      {"$ Mon-Sun 00:00-16:30\n$ Mon 16:30-24:00\n$ Wed-Sun 16:30-24:00\n",
       "/etc/PERIODS.CFG: no rule gives Tue 16:30 a period (the gap runs to Wed 00:00)"},
      {"$ Mon-Sat\n", "/etc/PERIODS.CFG: no rule gives Sun 00:00 a period (the gap runs to Sun 24:00)"},
      {"", "/etc/PERIODS.CFG: no rule gives Mon 00:00 a period (the gap runs to Sun 24:00)"},
      {"$ *\n\n$$$$ Mon\n", "/etc/PERIODS.CFG:3: expected a period ($$$, $$ or $) or holiday, not '$$$$'"},
      {"$ Tux\n",
       "/etc/PERIODS.CFG:1: expected the days as * or Mon..Sun, in ranges or apart by commas "
       "(Mon-Fri,Sun), not 'Tux'"},
      {"$ Mon,\n",
       "/etc/PERIODS.CFG:1: expected the days as * or Mon..Sun, in ranges or apart by commas "
       "(Mon-Fri,Sun), not 'Mon,'"},
      {"$ * 08:00-24:01\n",
       "/etc/PERIODS.CFG:1: expected the times as HH:MM-HH:MM from 00:00 to 24:00 "
       "(23:00-08:00 runs past midnight), not '08:00-24:01'"},
      {"$ * 8:00-17:00\n",
       "/etc/PERIODS.CFG:1: expected the times as HH:MM-HH:MM from 00:00 to 24:00 "
       "(23:00-08:00 runs past midnight), not '8:00-17:00'"},
      {"$ * 08:00-08:00\n",
       "/etc/PERIODS.CFG:1: expected the times as HH:MM-HH:MM from 00:00 to 24:00 "
       "(23:00-08:00 runs past midnight), not '08:00-08:00'"},
      {"$ * 08:00\n",
       "/etc/PERIODS.CFG:1: expected the times as HH:MM-HH:MM from 00:00 to 24:00 "
       "(23:00-08:00 runs past midnight), not '08:00'"},
      {"$ Mon 08:00-09:00 extra\n",
       "/etc/PERIODS.CFG:1: expected PERIOD DAYS [HH:MM-HH:MM] ($$$ Mon-Fri 08:00-17:00)"},
      {"$\n", "/etc/PERIODS.CFG:1: expected PERIOD DAYS [HH:MM-HH:MM] ($$$ Mon-Fri 08:00-17:00)"},
      {"$ *\nholiday 2026-02-30 $\n",
       "/etc/PERIODS.CFG:2: expected a date YYYY-MM-DD that exists, not '2026-02-30'"},
      {"$ *\nholiday 2026-12-25\n",
       "/etc/PERIODS.CFG:2: expected holiday DATE PERIOD (holiday 2026-12-25 $)"},
      {"$ *\nholiday 2026-12-25 x\n", "/etc/PERIODS.CFG:2: expected a period ($$$, $$ or $), not 'x'"},
      {"$ *\nholiday 2026-12-25 $\nholiday 2026-12-25 $$\n",
       "/etc/PERIODS.CFG:3: 2026-12-25 is $$ here but $ on line 2"},
      // A control byte in what is quoted reaches the terminal as text.
      {"\x1b[2J Mon\n", "/etc/PERIODS.CFG:1: expected a period ($$$, $$ or $) or holiday, not '\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    std::string error;
    // EXPECT lets the remaining cases run after a failure; error is new for each, so no message
    // carries over.
    EXPECT_FALSE(tariff::parse_periods(c.text, "/etc/PERIODS.CFG", error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

// PERIODS.CFG is found where TARIVON.CFG would be, in any case; without one the standard week holds.
TEST(LoadPeriods, FindsTheFileInTheConfigurationPlacesOrTakesTheStandardWeek) {
  test::WorkDir dir;
  // Each place searched is set to an empty path or lies in the scratch directory, so a schedule
  // installed on the machine cannot change the result.
  tariff::ConfigSearch search;
  search.path = "";
  search.xdg_config_home = (dir.path() / "xdg").string();
  search.system_directory = dir.path() / "etc";
  std::string error;
  std::optional<tariff::LoadedPeriods> loaded = tariff::load_periods(search, error);
  ASSERT_TRUE(loaded) << error;
  // An empty source tells that no file was found and the week is the standard one.
  EXPECT_EQ(loaded->source, "");
  EXPECT_EQ(loaded->week.text(), PeriodWeek::standard().text());

  std::filesystem::create_directories(dir.path() / "etc");
  test::write_file(dir.path() / "etc" / "periods.cfg", "$$ *\n");
  loaded = tariff::load_periods(search, error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->source, (dir.path() / "etc" / "periods.cfg").string());
  // Monday 00:00 is $$ (1) in this file but $ (2) in the standard week, so the file was really
  // used.
  EXPECT_EQ(loaded->week.at(0), 1);

  // The user's place comes before the system's, and a wrong file there is an error, not a fallback.
  std::filesystem::create_directories(dir.path() / "xdg" / "tarivon");
  // Covers Monday alone and so cannot be used. The good file in etc is still there: falling back
  // to it would make the load succeed and fail the test.
  test::write_file(dir.path() / "xdg" / "tarivon" / "PERIODS.CFG", "$$ Mon\n");
  EXPECT_FALSE(tariff::load_periods(search, error));
  EXPECT_EQ(error, (dir.path() / "xdg" / "tarivon" / "PERIODS.CFG").string() +
                       ": no rule gives Tue 00:00 a period (the gap runs to Sun 24:00)");
}

TEST(CivilDate, DayNumbersRoundTripAcrossLeapRulesAndEras) {
  EXPECT_EQ(common::day_number(1970, 1, 1), 0);
  EXPECT_EQ(common::day_number(2000, 3, 1) - common::day_number(2000, 2, 28), 2);  // 2000 is a leap year
  EXPECT_EQ(common::day_number(1900, 3, 1) - common::day_number(1900, 2, 28), 1);  // 1900 is not
  EXPECT_FALSE(common::is_valid_date(2026, 2, 29));
  EXPECT_TRUE(common::is_valid_date(2028, 2, 29));
  EXPECT_FALSE(common::is_valid_date(2026, 13, 1));
  // The span holds a full 400-year cycle, with 1700, 1800 and 1900 as common years and 1600, 2000
  // and 2400 as leap years, and it crosses day 0 from negative numbers. Steps of 13 days land at
  // least twice in each full month.
  for (std::int64_t d = common::day_number(1599, 12, 1); d < common::day_number(2401, 3, 1); d += 13) {
    const common::CivilDate c = common::civil_date(d);
    ASSERT_EQ(common::day_number(c.year, c.month, c.day), d);
  }
  // Day 0 was a Thursday, number 3 counting from Monday as 0, so this date, day -3, must give 0.
  EXPECT_EQ(common::weekday(common::day_number(1969, 12, 29)), 0);  // a Monday before day 0
}

}  // namespace
