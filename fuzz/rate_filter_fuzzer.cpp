// Fuzzes the rating filter: any bytes as the CSV of calls, rated against a copy of the sample
// data in pieces of a size the input picks, and cut at one of its line ends.
//
// Input: one byte for the piece size (1 to 256), one for the line end to cut at, then the CSV.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "query/rate_filter.h"
#include "tariff/config.h"

namespace {

namespace fs = std::filesystem;

using fuzz::check;

// The fields of one written row as RFC 4180 reads them; false when it is no such row.
bool read_row(std::string_view row, std::vector<std::string>& fields) {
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

std::string rate(const std::shared_ptr<query::RateBook>& book, std::string_view input, std::size_t piece,
                 std::uint64_t* unrated = nullptr) {
  query::RateFilter filter(book, false);
  std::string out;
  for (std::size_t at = 0; at < input.size(); at += piece) filter.feed(input.substr(at, piece), out);
  filter.finish(out);
  if (unrated) *unrated = filter.unrated_rows();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<query::RateBook> book = [] {
    const fs::path dir = fuzz::make_scratch_dir("fuzz-rate-filter");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(TARIVON_DATA_DIR, ec))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), ec);
    if (chdir(dir.c_str()) != 0) std::abort();
    setenv("PATH", "", 1);
    std::optional<tariff::ConfigurationFile> file = tariff::open_configuration().file;
    if (!file) std::abort();
    std::string failure;
    std::optional<tariff::Configuration> config = tariff::read_configuration(std::move(*file), failure);
    if (!config) std::abort();
    return query::make_rate_book(*config);
  }();
  if (size < 2) return 0;
  const std::size_t piece = data[0] + 1u;
  const std::size_t cut_choice = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::uint64_t unrated = 0;
  const std::string whole = rate(book, input, input.size() + 1, &unrated);
  check(rate(book, input, piece) == whole, "input in pieces rated otherwise than in one");

  // Every line that is not blank gives one row with a field for each column; a header row the columns.
  std::size_t lines = 0;
  for (std::size_t start = 0; start < input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(start, end - start);
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") != std::string_view::npos) ++lines;
    start = end + 1;
  }
  check(whole.empty() || whole.back() == '\n', "output that does not end in a line end");
  std::size_t rows = 0;
  std::uint64_t errors = 0;
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < whole.size();) {
    const std::size_t end = whole.find('\n', start);
    const std::string_view row = std::string_view(whole).substr(start, end - start);
    start = end + 1;
    ++rows;
    if (row == std::string_view(query::rate_header()).substr(0, query::rate_header().size() - 1)) continue;
    check(read_row(row, fields), "a row that is no CSV");
    check(fields.size() == query::rate_column::count, "a row without a field for each column");
    const bool rated = fields[query::rate_column::error].empty();
    if (!rated) ++errors;
    bool cost = false;
    for (std::size_t k = query::rate_column::first_cost; k < query::rate_column::error; ++k) {
      check(rated || fields[k].empty(), "a row not rated with a cost");
      cost = cost || !fields[k].empty();
    }
    check(!rated || cost, "a row rated without a cost");
    for (const std::string& f : fields)
      for (const char c : f)
        check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control byte written");
  }
  check(rows == lines, "not one row for each line");
  check(errors == unrated, "rows with an error other than the count of rows not rated");

  // Cut at a line end, rated in two runs and joined: the same bytes.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < input.size(); ++i)
    if (input[i] == '\n') ends.push_back(i + 1);
  if (!ends.empty()) {
    const std::size_t cut = ends[cut_choice % ends.size()];
    check(rate(book, input.substr(0, cut), piece) + rate(book, input.substr(cut), piece) == whole,
          "the parts joined differ from the whole");
  }
  return 0;
}
