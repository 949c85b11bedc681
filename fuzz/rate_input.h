// What the fuzz targets of tvquery --rate share: the rate book of a copy of the sample data, the
// lines of an input as the filter cuts them, and the fields of a row it wrote.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_dir.h"
#include "query/rate_filter.h"
#include "tariff/config.h"

namespace fuzz {

// The rate book of the sample data, copied into a scratch directory that becomes the working
// directory, with an empty PATH: the search finds that TARIVON.CFG and nothing of the machine's.
inline std::shared_ptr<query::RateBook> sample_rate_book(const std::string& scratch_name) {
  const std::filesystem::path dir = make_scratch_dir(scratch_name);
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(TARIVON_DATA_DIR, ec))
    if (e.is_regular_file()) std::filesystem::copy_file(e.path(), dir / e.path().filename(), ec);
  if (chdir(dir.c_str()) != 0) std::abort();
  setenv("PATH", "", 1);
  std::optional<tariff::ConfigurationFile> file = tariff::open_configuration().file;
  if (!file) std::abort();
  std::string failure;
  std::optional<tariff::Configuration> config = tariff::read_configuration(std::move(*file), failure);
  if (!config) std::abort();
  return query::make_rate_book(*config);
}

// The fields of one written row as RFC 4180 reads them; false when it is no such row.
inline bool read_row(std::string_view row, std::vector<std::string>& fields) {
  fields.assign(1, "");
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == ',') {
      fields.emplace_back();
    } else if (row[i] == '"' && fields.back().empty() && (i == 0 || row[i - 1] == ',')) {
      for (++i;; ++i) {
        if (i >= row.size()) return false;
        if (row[i] == '"') {
          if (i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
          } else {
            break;
          }
        } else {
          fields.back() += row[i];
        }
      }
      if (i + 1 < row.size() && row[i + 1] != ',') return false;
    } else if (row[i] == '"' || row[i] == '\r' || row[i] == '\n') {
      return false;
    } else {
      fields.back() += row[i];
    }
  }
  return true;
}

// The rows of an output, each without its LF.
inline std::vector<std::string_view> rows_of(std::string_view out) {
  std::vector<std::string_view> rows;
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string_view::npos) end = out.size();
    rows.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

// True when no field holds a control byte.
inline bool printable(const std::vector<std::string>& fields) {
  for (const std::string& f : fields)
    for (const char c : f)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// One line of the input: where it begins, where the next begins, and its text without a
// byte-order mark in front or a CR behind.
struct Line {
  std::size_t begin = 0, next = 0;
  std::string_view text;
  // A row: not blank, or too long to be kept (an error row of its own).
  bool row() const {
    return text.find_first_not_of(" \t") != std::string_view::npos ||
           next - begin - 1 > query::longest_rate_line;
  }
};

inline std::vector<Line> lines_of(std::string_view input) {
  std::vector<Line> lines;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    Line line{start, end + 1, input.substr(start, end - start)};
    if (line.text.starts_with("\xEF\xBB\xBF")) line.text.remove_prefix(3);
    if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace fuzz
