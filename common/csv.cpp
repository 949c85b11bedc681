// CSV reading, the fields of one line, field quoting.
#include "common/csv.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"

namespace common {

// The buffer starts uninitialised, which is sound because only the bytes from pos_ up to end_ are
// ever read. With no mark to skip, started_ is true at once and next() goes straight to the rows.
CsvReader::CsvReader(Source source, std::size_t longest_row, bool skip_byte_order_mark)
    : source_(std::move(source)),
      longest_row_(longest_row),
      started_(!skip_byte_order_mark),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {}

// True means that at least one byte is ahead, not that `n` are: at the end of the input fewer may
// remain, so callers wanting two or three check the count again.
bool CsvReader::fill(std::size_t n) {
  if (end_ - pos_ >= n) return true;
  // What is left moves to the front, so that a line end split across two reads is seen whole.
  std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
  end_ -= pos_;
  pos_ = 0;
  while (!input_done_ && end_ < n) {
    // A source may return less than asked for, so reading goes on until `n` bytes are held. After
    // a 0 or a failure it is not called again.
    const std::ptrdiff_t got = source_(buffer_.get() + end_, buffer_size - end_);
    if (got <= 0) {
      input_done_ = true;
      read_failed_ = got < 0;
    } else {
      end_ += static_cast<std::size_t>(got);
    }
  }
  return end_ > pos_;
}

// Call this only where at_row_end() holds: a CR there is known to have its LF behind it, so both
// can be taken unchecked.
void CsvReader::take_row_end() {
  if (peek() == end_of_input) return;
  if (peek() == '\r') take();
  take();  // the LF
  ++line_;
}

void CsvReader::skip_line() {
  for (int c = peek(); c != end_of_input; c = peek()) {
    take();
    if (c == '\n') {
      ++line_;
      return;
    }
  }
}

// One quoted field, the reader on its opening quote. False when the input ends inside it, or the
// row grows too long.
bool CsvReader::read_quoted(std::string& field) {
  // A doubled quote falls through to push_back as one quote, so "a""b" yields a"b. On success the
  // reader stands just behind the closing quote.
  take();
  for (int c = peek(); c != end_of_input && !too_long(); c = peek()) {
    take();
    if (c == '"') {
      if (peek() != '"') return true;
      take();
    } else if (c == '\n') {
      ++line_;
    }
    field.push_back(static_cast<char>(c));
  }
  return false;
}

CsvReader::Next CsvReader::next(CsvRow& row, CsvProblem& problem) {
  if (!started_) {
    started_ = true;
    // The mark is passed by moving pos_ rather than by take(), so it does not count towards the
    // length of the first row.
    if (fill(3) && end_ - pos_ >= 3 && std::memcmp(buffer_.get() + pos_, "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
  }
  while (!finished_ && peek() != end_of_input) {
    row.line = line_;
    row_start_ = taken_;
    if (at_row_end()) {  // an empty line
      take_row_end();
      continue;
    }
    const char* trouble = nullptr;
    std::size_t fields = 0;
    for (;;) {
      // The strings of the previous row are reused with their capacity; those left over from a
      // wider row are cut off by the resize at the end.
      if (fields == row.fields.size()) row.fields.emplace_back();
      std::string& field = row.fields[fields];
      field.clear();
      if (peek() == '"') {
        // read_quoted fails for two reasons; an overlong row is left to the check below, which
        // reports it for both kinds of field.
        if (!read_quoted(field) && !too_long()) {
          finished_ = true;
          problem = {row.line, "quoted field is not closed"};
          break;
        }
        if (!too_long() && !at_row_end() && peek() != ',')
          trouble = "text after the closing quote of a field";
      } else {
        while (!at_row_end() && peek() != ',' && !too_long()) {
          const char c = take();
          if (c == '"') trouble = "quote inside a field that is not quoted";
          field.push_back(c);
        }
      }
      // Tested before `trouble`, since skip_line has no length limit and would read on through an
      // overlong row. With a limit of 10, the eleventh byte taken ends the reading.
      if (too_long()) {
        finished_ = true;
        problem = {row.line, "row is longer than " + std::to_string(longest_row_) +
                                 " bytes, more than any record takes; nothing behind it is read"};
        break;
      }
      if (trouble != nullptr) break;
      ++fields;
      if (at_row_end()) break;
      // After a comma the loop always runs again, so "a," gives two fields, the second empty.
      take();  // the comma
    }
    if (finished_) return Next::problem;
    if (trouble != nullptr) {
      problem = {row.line, trouble};
      // The skip stops at the next LF even if quotes surround it, so the remainder of a broken row
      // may be read as a row of its own.
      skip_line();
      return Next::problem;
    }
    take_row_end();
    row.fields.resize(fields);
    return Next::row;
  }
  return Next::end;
}

CsvTable parse_csv(std::string_view text) {
  CsvTable table;
  CsvReader reader([text](char* buffer, std::size_t size) mutable {
    const std::size_t n = std::min(size, text.size());
    std::memcpy(buffer, text.data(), n);
    text.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  });
  CsvRow row;
  CsvProblem problem;
  for (;;) {
    const CsvReader::Next next = reader.next(row, problem);
    if (next == CsvReader::Next::end) break;
    // Copied, because the reader overwrites `row` on the next call.
    if (next == CsvReader::Next::row)
      table.rows.push_back(row);
    else
      table.problems.push_back(problem);
  }
  return table;
}

bool CsvLine::split(std::string_view line) {
  count_ = 0;
  problem_ = nullptr;
  std::size_t pos = 0;
  for (;;) {
    std::string_view field;
    std::size_t next;  // where the separator or the end stands
    if (pos < line.size() && line[pos] == '"') {
      // Each kept field has its own string, so the views in text_ stay good while later fields are
      // unquoted, until the next split. Fields beyond those kept share scratch_, as nobody looks
      // at them again.
      std::string& value = count_ < unquoted_.size() ? unquoted_[count_] : scratch_;
      value.clear();
      std::size_t i = pos + 1;
      for (;;) {
        const std::size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) {
          problem_ = "a quoted field is not closed on its line";
          return false;
        }
        value.append(line.substr(i, quote - i));
        if (quote + 1 < line.size() && line[quote + 1] == '"') {
          value += '"';
          i = quote + 2;
          continue;
        }
        i = quote + 1;
        break;
      }
      while (i < line.size() && ascii::is_in(line[i], ascii::blanks)) ++i;
      if (i < line.size() && line[i] != ',') {
        problem_ = "a quoted field has more behind its closing quote";
        return false;
      }
      field = value;
      next = i;
    } else {
      next = line.find(',', pos);
      if (next == std::string_view::npos) next = line.size();
      field = line.substr(pos, next - pos);
    }
    if (count_ < text_.size()) text_[count_] = field;
    ++count_;
    // Only a separator leaves `next` inside the line. With a comma last, pos becomes line.size()
    // and one more round adds an empty field; an empty line likewise counts as one field.
    if (next >= line.size()) return true;
    pos = next + 1;
  }
}

bool is_column_name(std::string_view cell, std::string_view name) {
  return ascii::equals_in_any_case(ascii::trim(cell, ascii::blanks), name);
}

bool needs_no_quotes(std::string_view field) {
  // The test for an empty field comes first because front() and back() need a character; an empty
  // field is written bare.
  return field.find_first_of(",\"\r\n") == std::string_view::npos &&
         (field.empty() ||
          (!ascii::is_in(field.front(), ascii::blanks) && !ascii::is_in(field.back(), ascii::blanks)));
}

void append_csv_field(std::string& out, std::string_view field) {
  if (needs_no_quotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace common
