// The start of a call as call records write it ("2026-12-25 14:03:00", "2026-12-25T14:03Z",
// "2026-12-25 08:03:00-0600"), made the local wall-clock time the week of rate periods means.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace query {

// A minute of local wall-clock time: the date as days since 1970-01-01 and the minute of that day.
struct WallMinute {
  std::int64_t day;
  int minute;
  friend bool operator==(const WallMinute&, const WallMinute&) = default;
};

// The offset of TZ's local time from UTC. The C library is asked about a UTC day at most a few
// times (its two ends, and the moment of a change between them), then the answer is kept: rows
// of the same days cost no library call.
class LocalZone {
 public:
  int offset_at(std::int64_t utc_seconds);
  // How many times the C library was asked: for tests.
  int library_calls() const { return library_calls_; }

 private:
  struct Day {
    std::int64_t day = std::numeric_limits<std::int64_t>::min();
    std::int64_t change = 0;  // the first second of `after`
    int before = 0;
    int after = 0;
  };
  int ask(std::int64_t utc_seconds);

  std::array<Day, 64> days_{};
  int library_calls_ = 0;
};

// What the start field holds: the date, "T" or blanks, the time to the minute, optional seconds
// (and a fraction), an optional zone ("Z", "+01:00", "-0600", "+01"); blanks around it ignored.
// One without a zone is local time already; one with a zone is turned into TZ's local time.
// Nothing, with the message in `error` (it begins "start: "), for any other text or a date or time
// that does not exist.
std::optional<WallMinute> parse_start(std::string_view text, LocalZone& zone, std::string& error);

}  // namespace query
