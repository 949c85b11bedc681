// Date and time strings, the tick count and tones.
#include <array>
#include <cstdio>

#include "kit/kit.h"

namespace kit {

namespace {

// A clock read by the idle routine tells the kit how often it has something new to show.
void note_idle_read(Kit& kit, Kit::IdleClock read) {
  // Keeps the greatest clock read so far, so a later read of a lesser one does not lower it; reads
  // outside the idle routine leave no mark.
  if (kit.in_idle && kit.idle_clock < read) kit.idle_clock = read;
}

constexpr std::array<const char*, 12> month_names = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

}  // namespace

// Sets kit.error on both ways out: an unknown form gives an empty string and err_option, though
// its clock read has been noted by then.
std::string date_string(Kit& kit, int form) {
  note_idle_read(kit, Kit::IdleClock::seconds);
  const std::tm t = kit.platform.local_time();
  // tm_mon counts from 0, so it indexes month_names as it is and the numeric form adds 1; the
  // remainder keeps the index inside the table.
  const unsigned month = static_cast<unsigned>(t.tm_mon) % 12;
  const unsigned day = static_cast<unsigned>(t.tm_mday);
  const unsigned year = static_cast<unsigned>(t.tm_year + 1900);
  std::array<char, 48> buffer{};
  switch (form) {
    case date_long: {
      std::array<char, 8> year_text{};
      // At most four digits are left, so the year fits its buffer: tm_year 95 gives 1995, and year
      // 12024 would print as 2024.
      std::snprintf(year_text.data(), year_text.size(), "%04u", year % 10000);
      std::snprintf(buffer.data(), buffer.size(), "%s %u, %s", month_names[month], day, year_text.data());
      break;
    }
    case date_numeric:
      std::snprintf(buffer.data(), buffer.size(), "%02u/%02u/%04u", month + 1, day, year % 10000);
      break;
    default:
      kit.error = err_option;
      return {};
  }
  kit.error = err_none;
  return buffer.data();
}

std::string time_string(Kit& kit, int form) {
  note_idle_read(kit, Kit::IdleClock::seconds);
  const std::tm t = kit.platform.local_time();
  const unsigned hour = static_cast<unsigned>(t.tm_hour), minute = static_cast<unsigned>(t.tm_min),
                 second = static_cast<unsigned>(t.tm_sec);
  std::array<char, 32> buffer{};
  switch (form) {
    case time_hh_mm:
      // The remainders hold each part to two digits, which bounds the length of the text.
      std::snprintf(buffer.data(), buffer.size(), "%02u:%02u", hour % 100, minute % 100);
      break;
    case time_hh_mm_ss:
      std::snprintf(buffer.data(), buffer.size(), "%02u:%02u:%02u", hour % 100, minute % 100, second % 100);
      break;
    default:
      kit.error = err_option;
      return {};
  }
  kit.error = err_none;
  return buffer.data();
}

// Noted as a tick read, not a seconds read as for the date and time strings.
Ticks tick_count(Kit& kit) {
  note_idle_read(kit, Kit::IdleClock::ticks);
  return kit.platform.ticks();
}

void tone(Kit& kit, unsigned divisor, Ticks duration) {
  // What was drawn before the tone is seen while it sounds.
  present(kit);
  // The platform takes the tick at which the tone ends, not its length: 5 ticks asked for at tick
  // 1000 pass 1005. Reading the ticks after present() keeps drawing time from shortening the tone.
  kit.platform.tone(divisor, kit.platform.ticks() + duration);
}

}  // namespace kit
