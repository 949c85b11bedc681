// PERIODS.CFG: one rule a line ("$$$ Mon-Fri 08:00-17:00", "$ Sat", "holiday 2026-12-25 $"),
// comments from '#', and the check that every minute of the week has exactly one period.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/ascii.h"
#include "common/civil_date.h"
#include "common/shown_text.h"
#include "tariff/period_week.h"

namespace tariff {

namespace {

// Turns the text of a schedule into a PeriodWeek, or into one message that says what is wrong and,
// for a bad line, where. load_periods finds and reads the file, parse_periods cuts it into lines,
// and a Reader takes them one by one, marking each minute with its period and the line that gave
// it. Conflicts are caught as lines arrive, while gaps can only be seen in finish, after the last
// line. The first error stops the work. When no file is found, the standard week is used instead.
constexpr std::size_t largest_periods_file = 1 << 20;

namespace ascii = common::ascii;

bool is_blank(char c) {
  return ascii::is_in(c, ascii::blanks);
}

// The words are views into `line` and hold no text of their own, so they must not outlive it.
// Blanks at either end produce no empty word.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<int> day_of(std::string_view name) {
  for (std::size_t d = 0; d < weekday_names.size(); ++d)
    if (ascii::same_in_any_case(name, weekday_names[d])) return static_cast<int>(d);
  return std::nullopt;
}

// Two digits, then ':' and two more: minutes from midnight, 24:00 allowed (the end of a day).
std::optional<int> clock_of(std::string_view text) {
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  // The length is tested first, since `digit` indexes the text without a check of its own.
  if (text.size() != 5 || text[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
    return std::nullopt;
  const int h = (text[0] - '0') * 10 + (text[1] - '0');
  const int m = (text[3] - '0') * 10 + (text[4] - '0');
  // 24:00 gives 1440, one past the last minute of the day, which suits only the end of a range;
  // `rule` refuses it as a start.
  if (m > 59 || h > 24 || (h == 24 && m > 0)) return std::nullopt;
  return h * 60 + m;
}

// "2026-12-25", a date that exists.
std::optional<std::int64_t> date_of(std::string_view text) {
  int parts[3] = {};
  const std::size_t lengths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && (pos >= text.size() || text[pos++] != '-')) return std::nullopt;
    // The digit counts are exact: 2026-1-05 fails because the second place of the month holds a
    // '-'. Anything after the tenth character is caught by the test of `pos` below.
    for (std::size_t i = 0; i < lengths[k]; ++i, ++pos) {
      if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
      parts[k] = parts[k] * 10 + (text[pos] - '0');
    }
  }
  if (pos != text.size() || !common::is_valid_date(parts[0], parts[1], parts[2])) return std::nullopt;
  return common::day_number(parts[0], parts[1], parts[2]);
}

// The days a rule names: "*", or a list of days and ranges ("Mon,Wed-Fri"), a range running on
// through Sunday to Monday ("Sun-Fri"). In the order named.
std::optional<std::vector<int>> days_of(std::string_view text) {
  std::vector<int> days;
  if (text == "*") {
    for (int d = 0; d < 7; ++d) days.push_back(d);
    return days;
  }
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::optional<int> first = day_of(item.substr(0, dash));
    // A single day is a range that ends where it starts, so one loop serves both.
    const std::optional<int> last = dash == std::string_view::npos ? first : day_of(item.substr(dash + 1));
    if (!first || !last) return std::nullopt;
    // The end is tested after the day is added, so Mon-Mon gives one day, and Sun-Fri gives 6, 0,
    // 1, 2, 3, 4. Days named twice stay twice in the list; `rule` accepts the repeat, as the
    // period is the same.
    for (int d = *first;; d = (d + 1) % 7) {
      days.push_back(d);
      if (d == *last) break;
    }
    if (comma == std::string_view::npos) return days;
    // After a trailing comma the next item is empty, matches no day, and makes the whole list
    // invalid.
    text.remove_prefix(comma + 1);
  }
}

// Gathers the rules of one schedule. `line` is called for each line in order, with numbers from 1
// because 0 marks a minute without a rule; `finish` is called once at the end and moves the
// holidays out. After a false result the rule may be half applied, so the reader is to be dropped.
class Reader {
 public:
  explicit Reader(std::string_view file_name) : file_(common::shown_text(file_name)) {}

  bool line(int number, std::string_view text, std::string& error);
  std::optional<PeriodWeek> finish(std::string& error);

 private:
  std::string at(int number) const { return file_ + ":" + std::to_string(number) + ": "; }
  bool rule(int number, int period, std::string_view days_text, std::optional<std::string_view> times,
            std::string& error);
  bool holiday(int number, std::string_view date, std::string_view period, std::string& error);

  std::string file_;
  std::array<std::uint8_t, minutes_per_week> minutes_{};
  std::array<int, minutes_per_week> line_of_{};  // the first rule giving each minute, 0 for none
  std::vector<Holiday> holidays_;
  // Runs parallel to holidays_, entry k giving the line of holiday k. `finish` sorts holidays_
  // alone, which ends that pairing, so no holiday may be added afterwards.
  std::vector<int> holiday_lines_;
};

bool Reader::line(int number, std::string_view text, std::string& error) {
  // A '#' ends the line wherever it stands, even inside a word. Without one, find gives npos and
  // substr keeps the whole line.
  text = text.substr(0, text.find('#'));
  const std::vector<std::string_view> words = words_of(text);
  if (words.empty()) return true;
  if (ascii::same_in_any_case(words[0], "holiday")) {
    if (words.size() != 3) {
      error = at(number) + "expected holiday DATE PERIOD (holiday 2026-12-25 $)";
      return false;
    }
    return holiday(number, words[1], words[2], error);
  }
  const std::optional<std::size_t> period = period_index(words[0]);
  if (!period) {
    error = at(number) + "expected a period ($$$, $$ or $) or holiday, not '" + common::shown_text(words[0]) +
            "'";
    return false;
  }
  if (words.size() < 2 || words.size() > 3) {
    error = at(number) + "expected PERIOD DAYS [HH:MM-HH:MM] ($$$ Mon-Fri 08:00-17:00)";
    return false;
  }
  return rule(number, static_cast<int>(*period), words[1],
              words.size() == 3 ? std::optional(words[2]) : std::nullopt, error);
}

bool Reader::rule(int number, int period, std::string_view days_text, std::optional<std::string_view> times,
                  std::string& error) {
  const std::optional<std::vector<int>> days = days_of(days_text);
  if (!days) {
    error = at(number) +
            "expected the days as * or Mon..Sun, in ranges or apart by commas (Mon-Fri,Sun), not '" +
            common::shown_text(days_text) + "'";
    return false;
  }
  int start = 0, end = minutes_per_day;
  if (times) {
    const std::size_t dash = times->find('-');
    const std::optional<int> from = clock_of(times->substr(0, dash));
    const std::optional<int> to =
        dash == std::string_view::npos ? std::nullopt : clock_of(times->substr(dash + 1));
    // Equal times are refused because the length below would come out as 1440 minutes, a whole
    // day.
    if (!from || !to || *from == minutes_per_day || *from == *to) {
      error =
          at(number) +
          "expected the times as HH:MM-HH:MM from 00:00 to 24:00 (23:00-08:00 runs past midnight), not '" +
          common::shown_text(*times) + "'";
      return false;
    }
    start = *from;
    end = *to;
  }
  // A range that ends at or before its start runs on into the next day.
  const int length = end > start ? end - start : end + minutes_per_day - start;
  // For Sun 23:00-08:00 the length is 480 + 1440 - 1380 = 540. The run starts at minute 6 * 1440 +
  // 1380 = 10020, and at k = 60 the remainder brings 10080 back to 0, Monday 00:00.
  for (const int day : *days)
    for (int k = 0; k < length; ++k) {
      const auto m = static_cast<std::size_t>((day * minutes_per_day + start + k) % minutes_per_week);
      // Whether a minute is taken must be read from line_of_, since 0 in minutes_ is also a valid
      // period. An overlap with the same period is accepted and keeps the earlier line number.
      if (line_of_[m] == 0) {
        line_of_[m] = number;
        minutes_[m] = static_cast<std::uint8_t>(period);
      } else if (minutes_[m] != period) {
        error = at(number) + week_minute_text(static_cast<int>(m)) + " is " +
                std::string(period_names[static_cast<std::size_t>(period)]) + " here but " +
                std::string(period_names[minutes_[m]]) + " on line " + std::to_string(line_of_[m]);
        return false;
      }
    }
  return true;
}

bool Reader::holiday(int number, std::string_view date, std::string_view period_text, std::string& error) {
  const std::optional<std::int64_t> day = date_of(date);
  if (!day) {
    error = at(number) + "expected a date YYYY-MM-DD that exists, not '" + common::shown_text(date) + "'";
    return false;
  }
  const std::optional<std::size_t> found = period_index(period_text);
  const std::optional<int> period = found ? std::optional<int>(static_cast<int>(*found)) : std::nullopt;
  if (!period) {
    error = at(number) + "expected a period ($$$, $$ or $), not '" + common::shown_text(period_text) + "'";
    return false;
  }
  // Only a different period for the same date is an error. A plain repeat is added again and
  // dropped in `finish`.
  for (std::size_t k = 0; k < holidays_.size(); ++k)
    if (holidays_[k].day == *day && holidays_[k].period != *period) {
      // Both words can be quoted as they are: `date` has passed date_of, so it holds just digits
      // and hyphens, and the period is a known name.
      error = at(number) + std::string(date) + " is " + std::string(period_text) + " here but " +
              std::string(period_names[static_cast<std::size_t>(holidays_[k].period)]) + " on line " +
              std::to_string(holiday_lines_[k]);
      return false;
    }
  holidays_.push_back({*day, *period});
  holiday_lines_.push_back(number);
  return true;
}

std::optional<PeriodWeek> Reader::finish(std::string& error) {
  for (int m = 0; m < minutes_per_week; ++m)
    if (line_of_[static_cast<std::size_t>(m)] == 0) {
      // Only the first gap is reported. One that reaches the end of the week has end = 10080, for
      // which week_minute_text has no weekday, hence the fixed "Sun 24:00".
      int end = m + 1;
      while (end < minutes_per_week && line_of_[static_cast<std::size_t>(end)] == 0) ++end;
      error = file_ + ": no rule gives " + week_minute_text(m) + " a period (the gap runs to " +
              (end == minutes_per_week ? std::string("Sun 24:00") : week_minute_text(end)) + ")";
      return std::nullopt;
    }
  // PeriodWeek needs the dates sorted and single. The sort has to come first, as unique drops only
  // neighbours; which of two equal dates stays does not matter, since `holiday` let through only
  // equal periods.
  std::sort(holidays_.begin(), holidays_.end(),
            [](const Holiday& a, const Holiday& b) { return a.day < b.day; });
  holidays_.erase(std::unique(holidays_.begin(), holidays_.end(),
                              [](const Holiday& a, const Holiday& b) { return a.day == b.day; }),
                  holidays_.end());
  return PeriodWeek(minutes_, std::move(holidays_));
}

}  // namespace

std::optional<PeriodWeek> parse_periods(std::string_view text, std::string_view file_name,
                                        std::string& error) {
  Reader reader(file_name);
  int number = 0;
  // An empty text skips the loop and fails in `finish`, with a gap from Mon 00:00 to Sun 24:00. A
  // last line without a line end is still read.
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++number;
    // A UTF-8 byte order mark would otherwise become part of the first word and make it unknown.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!reader.line(number, line, error)) return std::nullopt;
  }
  return reader.finish(error);
}

std::optional<LoadedPeriods> load_periods(const ConfigSearch& search, std::string& error) {
  // The one place that finds the file: the lookup of TARIVON.CFG, with this name, and its trust rule.
  Located located = locate_settings(search, beside_configuration(search, periods_file_name));
  if (located.failure) {
    error = "cannot read " + common::shown_text(*located.failure);
    return std::nullopt;
  }
  // The standard week also applies when every file found was passed over; the warnings then tell
  // the caller why.
  if (!located.path) return LoadedPeriods{PeriodWeek::standard(), "", std::move(located.warnings)};
  const std::optional<std::filesystem::path>& path = located.path;
  const std::string shown = common::shown_text(path->string());
  std::ifstream in(*path, std::ios::binary);
  std::string text;
  if (in) {
    // One byte more than the limit is asked for, so that a file of exactly 1048576 bytes passes
    // and a longer one shows itself without being read whole.
    text.resize(largest_periods_file + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
  }
  // A file shorter than the buffer sets both eof and fail, which is the normal case. Fail without
  // eof means that the open or the read went wrong.
  if (!in && !in.eof()) {
    error = "cannot read " + shown;
    return std::nullopt;
  }
  if (text.size() > largest_periods_file) {
    error = shown + ": longer than " + std::to_string(largest_periods_file) + " bytes, no schedule is";
    return std::nullopt;
  }
  // The path goes in as it is, because Reader applies shown_text to it; passing `shown` would
  // convert it twice.
  std::optional<PeriodWeek> week = parse_periods(text, path->string(), error);
  if (!week) return std::nullopt;
  return LoadedPeriods{std::move(*week), path->string(), std::move(located.warnings)};
}

}  // namespace tariff
