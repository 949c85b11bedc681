// CSV as RFC 4180 has it: fields split at commas, quoted fields with doubled quotes inside, rows
// ended by CR LF or LF. Two readers: a stream of rows whose quoted fields may hold line ends (tvdb
// import), and the fields of one line at a time (tvquery --rate, where every line is a row). One
// writer and one rule for a header cell serve both.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct CsvRow {
  std::size_t line = 0;  // where the row starts (a quoted field may hold line ends)
  std::vector<std::string> fields;
};

struct CsvProblem {
  std::size_t line = 0;
  std::string message;
};

// Rows read one at a time from a source of bytes, so that input of any length takes the same
// memory: the read buffer and the row being read.
class CsvReader {
 public:
  // Fills the buffer given with up to its size in bytes; 0 at the end, -1 when the read failed.
  using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;
  // A row of more than `longest_row` bytes (its line end left out) is a problem that ends the
  // reading: the rest of it is not even looked at.
  // With `skip_byte_order_mark`, a UTF-8 byte-order mark in front (which some editors write) is
  // no part of the first field.
  explicit CsvReader(Source source, std::size_t longest_row = std::numeric_limits<std::size_t>::max(),
                     bool skip_byte_order_mark = false);

  enum class Next { row, problem, end };
  // The next row, or the next row that cannot be read (which is then skipped up to its line end;
  // a quoted field that is not closed, or a row too long, ends the reading). Empty lines are no
  // rows. The fields of `row` are reused from call to call.
  Next next(CsvRow& row, CsvProblem& problem);
  bool read_failed() const { return read_failed_; }

 private:
  static constexpr int end_of_input = -1;
  static constexpr std::size_t buffer_size = 64 * 1024;

  // Keeps at least `n` (1 or 2) bytes ahead in the buffer unless the input ends first.
  bool fill(std::size_t n);
  int peek() { return (pos_ < end_ || fill(1)) ? static_cast<unsigned char>(buffer_[pos_]) : end_of_input; }
  int peek_second() {
    return (end_ - pos_ >= 2 || fill(2)) && end_ - pos_ >= 2 ? static_cast<unsigned char>(buffer_[pos_ + 1])
                                                             : end_of_input;
  }
  char take() {
    ++taken_;
    return buffer_[pos_++];
  }
  bool at_row_end() {
    const int c = peek();
    return c == end_of_input || c == '\n' || (c == '\r' && peek_second() == '\n');
  }
  void take_row_end();
  void skip_line();
  bool read_quoted(std::string& field);
  bool too_long() const { return taken_ - row_start_ > longest_row_; }

  Source source_;
  std::size_t longest_row_;
  bool started_;  // the byte-order mark has been looked for, or is not to be
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  bool input_done_ = false;
  bool read_failed_ = false;
  bool finished_ = false;  // a problem that ends the reading was given
  std::size_t line_ = 1;
  std::size_t taken_ = 0;      // bytes taken from the input so far
  std::size_t row_start_ = 0;  // `taken_` where the row began
};

struct CsvTable {
  std::vector<CsvRow> rows;          // empty lines are no rows
  std::vector<CsvProblem> problems;  // rows that could not be read; they are not in `rows`
};

// The whole of `text` read at once.
CsvTable parse_csv(std::string_view text);

// The fields of one line, a line end never inside a field. A field beginning with a quote runs to
// its closing quote, "" standing for a quote inside, and only blanks may follow it; any other field
// runs to the next comma as it stands, blanks and quotes included. Up to `kept` fields are kept,
// all are counted. Nothing is allocated once the fields have held their longest text.
class CsvLine {
 public:
  explicit CsvLine(std::size_t kept) : text_(kept), unquoted_(kept) {}

  // False, with problem() saying why, when a quoted field is not closed or has more behind it.
  bool split(std::string_view line);

  std::size_t count() const { return count_; }
  // Field k (k below `kept` and count()): a view into the line, or into the text of a quoted field.
  std::string_view operator[](std::size_t k) const { return text_[k]; }
  const char* problem() const { return problem_; }

 private:
  std::vector<std::string_view> text_;
  std::vector<std::string> unquoted_;
  std::string scratch_;  // a quoted field beyond those kept
  std::size_t count_ = 0;
  const char* problem_ = nullptr;
};

// Whether a cell names the column `name` (in small letters): the same text in any case, blanks
// around it left out. A header row is one whose cells name the columns expected.
bool is_column_name(std::string_view cell, std::string_view name);

// The field as it goes into a row: quoted when it holds a comma, a quote or a line end, or begins or
// ends with a blank (which some readers would drop).
void append_csv_field(std::string& out, std::string_view field);

// Whether append_csv_field writes `field` as it stands.
bool needs_no_quotes(std::string_view field);

}  // namespace common
