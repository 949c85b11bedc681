// Fuzzes the configuration reading: 27 lines of label '=' value over arbitrary bytes, the rates
// checked against a plain decimal parse, the names against the trimming rules, then the database
// check on what was read.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/dos_text.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "tariff/config.h"

namespace {

using fuzz::check;

const std::string& scratch_dir() {
  static const std::string dir = [] {
    const std::string d = fuzz::make_scratch_dir("fuzz-config");
    // One database that exists, for names that happen to hit it.
    std::FILE* f = std::fopen((d + "/A").c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fclose(f);
    if (chdir(d.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

// The lines as the reader cuts them: at most 79 characters, a line end kept, CR dropped, Ctrl-Z
// the end; a missing line is empty.
std::string model_line(std::string_view text, std::size_t& at) {
  std::string line;
  while (line.size() < 79 && at < text.size()) {
    char c = text[at++];
    line += c;
    if (c == '\n') break;
  }
  return line.substr(0, line.find('\0'));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The longest decimal number at the start of the value (after white space), as strtof reads one
// in the C locale; nothing when there is none.
std::optional<float> model_rate(std::string_view v) {
  std::size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r'))) ++i;
  const std::size_t start = i;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < v.size() && is_digit(v[i])) ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && is_digit(v[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < v.size() && (v[j] == '+' || v[j] == '-')) ++j;
    if (j < v.size() && is_digit(v[j])) {
      while (j < v.size() && is_digit(v[j])) ++j;
      i = j;
    }
  }
  const std::string number(v.substr(start, i - start));
  // strtof rounds once, straight to float: beyond the largest float to infinity, below the
  // smallest to 0.
  return std::strtof(number.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = scratch_dir();
  const std::string path = dir + "/TARIVON.CFG";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::optional<tariff::ConfigurationFile> in = tariff::open_configuration().file;
  check(in.has_value(), "the configuration in the working directory was not found");
  std::string failure;
  std::optional<tariff::Configuration> read = tariff::read_configuration(std::move(*in), failure);
  check(read.has_value(), "a configuration just written could not be read");
  tariff::Configuration config = std::move(*read);

  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i)
    if (data[i] != '\r') text += static_cast<char>(data[i]);
  std::size_t at = 0;
  tariff::RateTable want{};
  for (int n = 1; n <= tariff::config_line_count; ++n) {
    const std::string line = model_line(text, at);
    const std::size_t eq = line.find('=');
    const std::string_view value =
        eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
    if (n <= static_cast<int>(tariff::area_count)) {
      std::string name(value.substr(0, value.find('\n')));
      name.erase(
          0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
      check(config.database_names[static_cast<std::size_t>(n - 1)] == name,
            "a database name was read wrongly");
      continue;
    }
    // Band by band, the first-minute rate of each period, then the additional-minute rates.
    const int k = n - static_cast<int>(tariff::area_count) - 1, per_band = 2 * tariff::period_count;
    const int band = k / per_band, period = k % tariff::period_count;
    float& rate = k % per_band < tariff::period_count ? want.first_minute[period][band]
                                                      : want.additional_minute[period][band];
    if (std::optional<float> r = model_rate(value)) rate = *r;
    const float parsed = tariff::parse_rate(value).value_or(0.0f);
    if (parsed != model_rate(value).value_or(0.0f)) {
      std::fprintf(stderr, "value \"%s\": parse_rate %g, strtof %g\n", std::string(value).c_str(), parsed,
                   model_rate(value).value_or(0.0f));
      check(false, "parse_rate gave another value than strtof");
    }
  }
  for (int p = 0; p < tariff::period_count; ++p)
    for (int b = 0; b < tariff::band_count; ++b) {
      check(config.rates.first_minute[p][b] == want.first_minute[p][b],
            "a first-minute rate went to the wrong place");
      check(config.rates.additional_minute[p][b] == want.additional_minute[p][b],
            "an additional-minute rate went to the wrong place");
    }

  // The check may only empty names, and must keep the one that exists. Names that lead out of
  // the scratch directory are not looked up: they would search the machine.
  bool local = true;
  for (const std::string& name : config.database_names)
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) local = false;
  if (local) {
    tariff::Configuration checked = config;
    setenv("PATH", "", 1);
    tariff::check_databases(checked);
    for (std::size_t i = 0; i < tariff::area_count; ++i) {
      const std::string& before = config.database_names[i];
      const std::string& after = checked.database_names[i];
      check(after.empty() || after == before, "check_databases changed a name");
      if (before == "A" || before == "a")
        check(after == before, "check_databases emptied a database that exists");
    }
  }
  return 0;
}
