// Start times and lengths of calls as call records write them: the forms read, the dates and
// times refused, zones turned into TZ's local time, seconds billed as minutes.
#include "query/start_time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "common/civil_date.h"
#include "query/call_length.h"

namespace {

using query::WallMinute;

// TZ set for one test, with a rule of its own so that no zone database is needed.
class ZoneFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    setenv("TZ", "CST6CDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

WallMinute at(int y, int mo, int d, int h, int mi) {
  return {common::day_number(y, mo, d), h * 60 + mi};
}

using StartTime = ZoneFixture;

TEST_F(StartTime, ReadsTheFormsCallRecordsWrite) {
  struct Case {
    const char* text;
    WallMinute expected;
  };
  const Case cases[] = {
      {"2026-12-25 14:03:00", at(2026, 12, 25, 14, 3)},
      {"2026-12-25T14:03", at(2026, 12, 25, 14, 3)},
      {"2026-12-25t14:03:59.999", at(2026, 12, 25, 14, 3)},  // seconds never round up a minute
      {"  2026-12-25  14:03  ", at(2026, 12, 25, 14, 3)},
      {"2026-12-31 23:59:60", at(2026, 12, 31, 23, 59)},   // a leap second
      {"2026-12-31T23:59:60Z", at(2026, 12, 31, 17, 59)},  // with a zone, in its minute too
      {"2028-02-29 00:00", at(2028, 2, 29, 0, 0)},
      // With a zone: made local time in CST (-6) in winter, CDT (-5) in summer.
      {"2026-12-25T20:03:00Z", at(2026, 12, 25, 14, 3)},
      {"2026-12-25T14:03:00-06:00", at(2026, 12, 25, 14, 3)},
      {"2026-12-25 15:03:00 -0500", at(2026, 12, 25, 14, 3)},
      {"2026-12-26T03:03+01", at(2026, 12, 25, 20, 3)},
      {"2026-12-25T05:00+05:30", at(2026, 12, 24, 17, 30)},  // back across midnight
      {"2026-07-04T12:00Z", at(2026, 7, 4, 7, 0)},
      // The change to summer time: 02:00 CST is 03:00 CDT, 08:00 UTC.
      {"2026-03-08T07:59Z", at(2026, 3, 8, 1, 59)},
      {"2026-03-08T08:00Z", at(2026, 3, 8, 3, 0)},
      // Back in November: 01:00-02:00 comes twice.
      {"2026-11-01T06:30Z", at(2026, 11, 1, 1, 30)},
      {"2026-11-01T07:30Z", at(2026, 11, 1, 1, 30)},
  };
  query::LocalZone zone;
  for (const Case& c : cases) {
    std::string error;
    const std::optional<WallMinute> m = query::parse_start(c.text, zone, error);
    ASSERT_TRUE(m) << c.text << ": " << error;
    EXPECT_EQ(m->day, c.expected.day) << c.text;
    EXPECT_EQ(m->minute, c.expected.minute) << c.text;
  }
}

TEST_F(StartTime, RefusesWhatIsNoDateOrTimeAndNamesTheField) {
  const std::string expected =
      "start: expected a date and time (2026-12-25 14:03:00, 2026-12-25T14:03, with a zone Z, +01:00 or "
      "-0600)";
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {"2026-02-30 10:00", "start: 2026-02-30 is no date"},
      {"2027-02-29 10:00", "start: 2027-02-29 is no date"},
      {"2026-13-01 10:00", "start: 2026-13-01 is no date"},
      {"2026-12-25 24:01", "start: 24:01 is no time of day"},
      {"2026-12-25 24:00", "start: 24:00 is no time of day"},
      {"2026-12-25 12:60", "start: 12:60 is no time of day"},
      {"2026-12-25 12:00:61", "start: 12:00:61 is no time of day"},
      {"", expected},
      {"2026-12-25", expected},
      {"2026-12-2514:03", expected},
      {"26-12-25 14:03", expected},
      {"2026-12-25 14", expected},
      {"2026-12-25 4:03", expected},
      {"2026-12-25 14:03:", expected},
      {"2026-12-25 14:03:00.", expected},
      {"2026-12-25 14:03 +1", expected},
      {"2026-12-25 14:03 +01:", expected},  // a colon promises the minutes
      {"2026-12-25 14:03 +24:00", expected},
      {"2026-12-25 14:03 CET", expected},
      {"1735135380", expected},
  };
  query::LocalZone zone;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(query::parse_start(c.text, zone, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST_F(StartTime, AsksTheLibraryPerDayNotPerRow) {
  query::LocalZone zone;
  std::string error;
  for (int k = 0; k < 1440; ++k) {
    const std::string text = "2026-03-08T" + std::string(k / 60 < 10 ? "0" : "") + std::to_string(k / 60) +
                             ":" + std::string(k % 60 < 10 ? "0" : "") + std::to_string(k % 60) + "Z";
    ASSERT_TRUE(query::parse_start(text, zone, error)) << text;
  }
  // Both ends of the day and a search for the change within it, about 17 more.
  EXPECT_LT(zone.library_calls(), 24);
  const int before = zone.library_calls();
  EXPECT_TRUE(query::parse_start("2026-03-08 12:00Z", zone, error));
  EXPECT_TRUE(query::parse_start("2026-03-08 12:00", zone, error));  // no zone: no question at all
  EXPECT_EQ(zone.library_calls(), before);
}

TEST(StartTimeText, DatesAndMonthsForTotals) {
  EXPECT_EQ(query::date_text(common::day_number(2026, 1, 5)), "2026-01-05");
  EXPECT_EQ(query::month_text(common::day_number(2026, 12, 31)), "2026-12");
}

TEST(CallLength, SecondsAreBilledAsEveryMinuteBegun) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  };
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"59", 1},
      {"60", 1},
      {"61", 2},
      {" 120 ", 2},
      {"362340", 6039},  // the longest call
      {"362341", std::nullopt},
      {"99999999999", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<int> seconds = query::parse_seconds(c.text);
    EXPECT_EQ(seconds ? std::optional(query::billed_minutes(*seconds)) : std::nullopt, c.minutes) << c.text;
  }
}

}  // namespace
