// The prefix database: the record reader and writer, and the search of one file for a prefix.
#include "common/prefix_db.h"

#include <cstring>
#include <optional>
#include <string>

#include "common/locate_file.h"
#include "common/plain_scan.h"

namespace common {

namespace {

// Takes up to `max` characters, stopping after a line end, and NUL-terminates them. A read that
// meets the end first leaves the field as it was. Gives the count taken.
int read_field(DosTextIn& in, char* field, int max) {
  int n = 0;
  while (n < max) {
    int c = in.get();
    if (c < 0) break;
    field[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n > 0) field[n] = '\0';
  return n;
}

}  // namespace

bool read_record(DosTextIn& in, PrefixRecord& record) {
  if (read_field(in, record.locale.data(), locale_width) == 0) return false;
  read_field(in, record.prefix.data(), prefix_width);
  read_field(in, record.band.data(), 1);
  char line_end[2];
  read_field(in, line_end, 1);
  return !in.failed();
}

bool write_record(DosTextOut& out, const PrefixRecord& record) {
  std::string text;
  text.reserve(record_width + 1);
  text.append(record.locale.data(), strnlen(record.locale.data(), record.locale.size()));
  text.append(record.prefix.data(), strnlen(record.prefix.data(), record.prefix.size()));
  text.push_back(record.band[0]);
  text.push_back('\n');
  return out.write(text);
}

bool find_prefix(std::string_view prefix, std::string_view file_name, PrefixRecord& current_record,
                 const std::filesystem::path& config_directory) {
  std::optional<std::filesystem::path> path = locate_data_file(file_name, config_directory);
  if (!path) return false;
  std::optional<DosTextIn> in = DosTextIn::open(*path);
  if (!in) return false;

  // Every search starts from a blank record: a short last line keeps the fields it does not
  // reach, and those must not be the fields of a record found in another file.
  current_record = PrefixRecord{};
  for (;;) {
    bool taken = false;
    if (scan_plain_records(*in, prefix, current_record, taken)) return true;
    if (taken) continue;
    // Something unusual comes next (a short or long line, a CR inside, Ctrl-Z, the end):
    // one record the careful way, then back to the buffer.
    if (!read_record(*in, current_record)) return false;
    if (prefix_equals(current_record.prefix.data(), prefix)) return true;
  }
}

}  // namespace common
