// Date and time strings from the platform's local time, the tick count, and tones.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "tests/support/scripted_platform.h"

namespace {

// Each case gets its own platform and kit, so no time or error carries over. The rows cover
// padding of single digits (3 becomes 03 in the numeric date but stays 3 in the long one) and both
// ends of the day.
TEST(KitClock, FormatsTheDateAndTime) {
  struct Case {
    int year, month, day, hour, minute, second;
    std::string date, numeric_date, time, short_time;
  };
  const Case cases[] = {
      {1990, 3, 5, 13, 5, 9, "March 5, 1990", "03/05/1990", "13:05:09", "13:05"},
      // The longest date: 18 characters.
      {2026, 9, 30, 0, 0, 0, "September 30, 2026", "09/30/2026", "00:00:00", "00:00"},
      {1999, 12, 31, 23, 59, 59, "December 31, 1999", "12/31/1999", "23:59:59", "23:59"},
      {2001, 1, 1, 7, 0, 30, "January 1, 2001", "01/01/2001", "07:00:30", "07:00"},
  };
  for (const Case& c : cases) {
    test::ScriptedPlatform platform;
    kit::Kit kit{platform};
    platform.set_time(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(kit::date_string(kit, kit::date_long), c.date);
    EXPECT_EQ(kit::date_string(kit, kit::date_numeric), c.numeric_date);
    EXPECT_EQ(kit::time_string(kit, kit::time_hh_mm_ss), c.time);
    EXPECT_EQ(kit::time_string(kit, kit::time_hh_mm), c.short_time);
  }
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
  // 2 is neither of the date formats: the result is empty and the reason is left in kit.error.
  EXPECT_EQ(kit::date_string(kit, 2), "");
  EXPECT_EQ(kit.error, kit::err_option);
}

TEST(KitClock, TimeMovesWithTheTicksAcrossMidnight) {
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
  platform.set_time(1990, 3, 5, 23, 59, 58);
  platform.now = 55;  // a little over three seconds
  // 23:59:58 plus three whole seconds passes midnight by one, so the date, asked for separately,
  // must move from the 5th to the 6th.
  EXPECT_EQ(kit::time_string(kit, kit::time_hh_mm_ss), "00:00:01");
  EXPECT_EQ(kit::date_string(kit, kit::date_long), "March 6, 1990");
  EXPECT_EQ(kit::tick_count(kit), 55u);
}

TEST(KitClock, ToneLastsItsTicksAndShowsTheScreenFirst) {
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
  kit::init_screen(kit);
  platform.now = 7;
  kit::print_at(kit, 0, 0, 0x07, "W");
  kit::tone(kit, 500, 1);
  kit::tone(kit, 400, 3);
  EXPECT_EQ(platform.tones, (std::vector<test::ScriptedPlatform::Tone>{{500, 1}, {400, 3}}));
  // Tones take up their own time: 7 + 1 + 3 = 11.
  EXPECT_EQ(platform.now, 11u);
  // The test never asks for a frame itself; the 'W' gets to the platform through the tones.
  EXPECT_EQ(platform.frames, 2);
  EXPECT_EQ(platform.last_frame.at(0, 0).ch, 'W');
}

}  // namespace
