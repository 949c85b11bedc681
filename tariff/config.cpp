// TARIVON.CFG: finding it, reading its lines of label '=' value, opening the databases it names.
#include "tariff/config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "common/ascii.h"
#include "common/locate_file.h"

namespace tariff {

namespace {

using common::ascii::is_digit;

// A database line's value: up to its line end, without the blanks before it (a tab stays).
std::string database_name(std::string_view value) {
  return std::string(common::ascii::trim_left(value.substr(0, value.find('\n')), common::ascii::spaces));
}

// For a decimal number without sign, the power of ten just above its first significant digit:
// 1 for "1.5", 3 for "250", -1 for "0.05", 40 for "1e39". Only its sign is used, for numbers too
// large or too small for a float, so an exponent of any length is clamped.
long decimal_magnitude(std::string_view number) {
  std::size_t i = 0;
  long leading = 0;  // digits before the point, from the first that is not 0
  long zeros = 0;    // zeros behind the point before the first other digit, when none came before
  while (i < number.size() && number[i] == '0') ++i;
  for (; i < number.size() && is_digit(number[i]); ++i) ++leading;
  if (i < number.size() && number[i] == '.') {
    for (++i; leading == 0 && i < number.size() && number[i] == '0'; ++i) ++zeros;
    while (i < number.size() && is_digit(number[i])) ++i;
  }
  long exponent = 0;
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool minus = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    for (; i < number.size() && is_digit(number[i]); ++i)
      exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000L);
    if (minus) exponent = -exponent;
  }
  return leading > 0 ? leading + exponent : exponent - zeros;
}

// The rate a rate line fills: band by band, the periods' first-minute rates, then their
// additional-minute rates.
float& rate_of_line(RateTable& rates, int line) {
  const int k = line - database_line_count - 1;
  const auto band = static_cast<std::size_t>(k / rates_per_band);
  const auto period = static_cast<std::size_t>(k % period_count);
  return k % rates_per_band < period_count ? rates.first_minute[period][band]
                                           : rates.additional_minute[period][band];
}

}  // namespace

ConfigurationLookup open_configuration(const ConfigSearch& search) {
  Located located = locate_configuration(search);
  ConfigurationLookup result{std::nullopt, std::move(located.failure), std::move(located.warnings)};
  if (!located.path) return result;
  std::optional<common::DosTextIn> in = common::DosTextIn::open(*located.path);
  if (!in) {
    result.failure = located.path->string() + ": cannot be opened";
    return result;
  }
  result.file = ConfigurationFile{std::move(*in), std::move(*located.path)};
  return result;
}

std::optional<std::size_t> read_config_line(common::DosTextIn& in, std::string& line) {
  line.clear();
  while (line.size() < config_line_size - 1) {
    int c = in.get();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // The line is text up to its first NUL; a '=' behind a NUL byte does not count.
  line.resize(std::min(line.size(), line.find('\0')));
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return eq;
}

std::optional<float> parse_rate(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && common::ascii::is_in(value[i], common::ascii::white_space)) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  // Digits or a point and a digit must come now: no second sign, no "inf", "nan" or hex form.
  bool starts_number =
      i < value.size() &&
      (is_digit(value[i]) || (value[i] == '.' && i + 1 < value.size() && is_digit(value[i + 1])));
  if (!starts_number) return std::nullopt;
  const char* const first = value.data() + i;
  const char* const last = value.data() + value.size();
  float f = 0;
  // from_chars, unlike strtod, ignores the locale: a decimal comma locale cannot cut 12.5 to 12.
  auto [end, err] = std::from_chars(first, last, f, std::chars_format::general);
  if (err == std::errc::result_out_of_range) {
    // Rounded as any other number: beyond the largest float it is infinite, below the smallest 0.
    f = decimal_magnitude(std::string_view(first, static_cast<std::size_t>(end - first))) > 0
            ? std::numeric_limits<float>::infinity()
            : 0.0f;
  } else if (err != std::errc() || end == first) {
    return std::nullopt;
  }
  return negative ? -f : f;
}

namespace {

Configuration read_lines(common::DosTextIn& file) {
  Configuration config;
  std::string line;
  line.reserve(config_line_size);
  for (int n = 1; n <= config_line_count; ++n) {
    std::optional<std::size_t> eq = read_config_line(file, line);
    std::string_view value = eq ? std::string_view(line).substr(*eq + 1) : std::string_view();
    if (n <= database_line_count) {
      config.database_names[static_cast<std::size_t>(n - 1)] = database_name(value);
    } else if (std::optional<float> rate = parse_rate(value)) {
      rate_of_line(config.rates, n) = *rate;
      if (std::isinf(*rate)) config.infinite_rate_lines.push_back(n);
    }
  }
  return config;
}

}  // namespace

Configuration read_configuration(common::DosTextIn file) {
  return read_lines(file);  // and the file closes here
}

std::optional<Configuration> read_configuration(ConfigurationFile file, std::string& failure) {
  // Only the lines are read: a failure past them is none of the configuration's.
  Configuration config = read_lines(file.in);
  if (file.in.failed()) {
    failure = file.path.string() + ": " + std::strerror(file.in.error());
    return std::nullopt;
  }
  std::error_code ec;
  config.directory = std::filesystem::absolute(file.path, ec).parent_path();
  if (ec) config.directory = file.path.parent_path();
  return config;
}

std::optional<common::DosTextIn> open_database(const Configuration& config, std::size_t area,
                                               std::vector<std::string>* warnings) {
  const std::optional<std::filesystem::path> path =
      common::locate_data_file(config.database_names[area], config.directory, warnings);
  if (!path) return std::nullopt;
  return common::DosTextIn::open(*path);
}

void check_databases(Configuration& config, std::vector<std::string>* warnings) {
  for (std::size_t area = 0; area < config.database_names.size(); ++area)
    if (!open_database(config, area, warnings)) config.database_names[area].clear();
}

}  // namespace tariff
