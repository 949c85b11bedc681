// tvdb import: CSV rows appended to a database as records, all of them or none. The rows are read
// and checked one at a time and the records staged on disk, so memory stays the same whatever the
// length of the CSV.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/ascii.h"
#include "common/cp437.h"
#include "common/csv.h"
#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "common/staged_file.h"
#include "dbtool/cp437_text.h"
#include "dbtool/out_buffer.h"
#include "dbtool/tvdb.h"
#include "tariff/bands.h"
#include "tariff/prefix.h"
#include "tariff/typed_record.h"

namespace dbtool {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t disk_width = common::record_width + 2;  // with CR LF
// Far more than a row of any record takes (three short fields, the locality at most 23 characters
// of up to three UTF-8 bytes each), so that only input that is no CSV of records reaches it.
constexpr std::size_t longest_row = 4096;

using common::CsvProblem;
using common::CsvReader;
using common::CsvRow;

// A prefix or band cell without the spaces around it.
std::string_view trim_blanks(std::string_view s) {
  return common::ascii::trim(s, common::ascii::spaces);
}

bool is_header(const CsvRow& row) {
  constexpr auto names = std::to_array<std::string_view>({"prefix", "locality", "band"});
  if (row.fields.size() != names.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!common::is_column_name(row.fields[i], names[i])) return false;
  return true;
}

// What the database already holds, so that nothing appended hides behind it.
struct Existing {
  bool exists = false;
  bool ctrl_z = false;          // records appended behind it would never be read
  bool lacks_line_end = false;  // a new record would be glued to its last line
  std::array<std::size_t, tariff::prefix_value_count> first_record{};  // 1-based; 0 for none
};

bool read_existing(std::string_view file, Existing& db, std::string& why) {
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(file), ec);
  if (st.type() == fs::file_type::not_found) return true;
  std::optional<common::DosTextIn> raw = open_database(file, why);
  if (!raw) return false;
  db.exists = true;
  char last = '\n';
  while (raw->fill_raw(1)) {
    const std::span<const char> bytes = raw->raw();
    if (std::find(bytes.begin(), bytes.end(), common::ctrl_z) != bytes.end()) db.ctrl_z = true;
    last = bytes.back();
    raw->take_raw(bytes.size());
  }
  if (raw->failed()) {
    why = "a read failed";
    return false;
  }
  db.lacks_line_end = last != '\n';

  std::optional<common::DosTextIn> in = open_database(file, why);
  if (!in) return false;
  common::PrefixRecord record{};
  for (std::size_t n = 1; common::read_record(*in, record); ++n) {
    const std::string_view p(record.prefix.data(), strnlen(record.prefix.data(), record.prefix.size()));
    if (const std::optional<int> value = tariff::prefix_value(p)) {
      const auto v = static_cast<std::size_t>(*value);
      if (db.first_record[v] == 0) db.first_record[v] = n;
    }
    record = common::PrefixRecord{};
  }
  if (in->failed()) {
    why = "a read failed";
    return false;
  }
  return true;
}

// The checks of one row; each problem goes to the report as it is found, as "CSV:LINE: message".
struct RowChecker {
  std::string_view csv_shown;
  std::string_view file_shown;
  const Existing& db;
  OutBuffer& report;
  std::size_t problems = 0;
  std::array<std::size_t, tariff::prefix_value_count> csv_line{};  // the CSV line that holds it
  std::string locality_bytes;                                      // reused from row to row

  void refuse(std::size_t line, std::string_view message, std::string_view more = {}) {
    ++problems;
    report.append(csv_shown);
    report.append(":");
    report.append_number(line);
    report.append(": ");
    report.append(message);
    report.append(more);
    report.append("\n");
  }

  // The record as it goes on the disk, when the row passes.
  bool check(const CsvRow& row, std::array<char, disk_width>& disk) {
    const std::size_t before = problems;
    if (row.fields.size() != 3) {
      refuse(row.line,
             "row has " + std::to_string(row.fields.size()) + " fields, not 3 (prefix,locality,band)");
      return false;
    }
    const std::string_view prefix = trim_blanks(row.fields[0]);
    const std::optional<int> value = tariff::prefix_value(prefix);
    if (!value) {
      refuse(row.line, "prefix \"" + common::shown_text(prefix) + "\" is not three digits");
    } else if (!tariff::prefix_in_range(*value)) {
      refuse(row.line, "prefix " + std::string(prefix) + " is below 200");
    } else {
      const auto v = static_cast<std::size_t>(*value);
      if (csv_line[v] != 0) {
        refuse(row.line, "prefix " + std::string(prefix) + " is already on line " +
                             std::to_string(csv_line[v]) + " of the CSV");
      } else if (db.first_record[v] != 0) {
        refuse(row.line, "prefix " + std::string(prefix) + " is already in ",
               std::string(file_shown) + " (line " + std::to_string(db.first_record[v]) + ")");
      }
      if (csv_line[v] == 0) csv_line[v] = row.line;
    }

    // Trailing blanks are padding anyway; blanks in front belong to the name. An empty locality is
    // a record of 23 blanks, as tventry writes one when its locality entry is left with Escape.
    std::string_view locality = row.fields[1];
    locality = common::ascii::trim_right(locality, common::ascii::spaces);
    std::string_view bytes = locality;  // printable ASCII is its own code page 437 form
    if (!std::all_of(locality.begin(), locality.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
      Cp437Text text = utf8_to_cp437(locality);
      if (!text.error.empty()) {
        refuse(row.line, "locality: ", text.error);
        bytes = {};
      } else {
        locality_bytes = std::move(text.bytes);
        bytes = locality_bytes;
        if (const auto control = std::find_if(bytes.begin(), bytes.end(),
                                              [](char c) { return static_cast<unsigned char>(c) < 0x20; });
            control != bytes.end()) {
          refuse(row.line, "locality: character \"" + common::cp437_to_utf8(std::string_view(&*control, 1)) +
                               "\" would be the control byte " +
                               common::shown_bytes(std::string_view(&*control, 1)) + " in the file");
          bytes = {};
        }
      }
    }
    if (bytes.size() > static_cast<std::size_t>(common::locale_width))
      refuse(row.line, "locality is " + std::to_string(bytes.size()) + " characters long, at most 23");

    const std::string_view band_text = trim_blanks(row.fields[2]);
    const std::optional<char> band =
        band_text.size() == 1 ? tariff::typed_band(band_text[0]) : std::optional<char>();
    if (!band) refuse(row.line, "band \"" + common::shown_text(band_text) + "\" is not one of *, B, C, D");

    if (problems != before) return false;
    const common::PrefixRecord record = tariff::typed_record(prefix, bytes, *band);
    char* const locale_at = disk.data();
    char* const prefix_at = locale_at + common::locale_width;
    std::memcpy(locale_at, record.locale.data(), common::locale_width);
    std::memcpy(prefix_at, record.prefix.data(), common::prefix_width);
    prefix_at[common::prefix_width] = record.band[0];
    disk[common::record_width] = '\r';
    disk[common::record_width + 1] = '\n';
    return true;
  }
};

// The CSV as a source of bytes: a file (or FIFO) by name, or the stream for "-".
struct CsvInput {
  int fd = -1;
  std::istream* stream = nullptr;
  ~CsvInput() {
    if (fd >= 0) ::close(fd);
  }
  CsvReader::Source source() {
    if (stream != nullptr)
      return [s = stream->rdbuf()](char* buffer, std::size_t size) {
        return static_cast<std::ptrdiff_t>(s->sgetn(buffer, static_cast<std::streamsize>(size)));
      };
    return [f = fd](char* buffer, std::size_t size) {
      for (;;) {
        const ssize_t n = ::read(f, buffer, size);
        if (n >= 0 || errno != EINTR) return static_cast<std::ptrdiff_t>(n);
      }
    };
  }
};

bool open_csv(std::string_view csv, std::istream& in, CsvInput& input, std::string& why) {
  if (csv == "-") {
    input.stream = &in;
    return true;
  }
  input.fd = ::open(std::string(csv).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (input.fd < 0 || ::fstat(input.fd, &st) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "it is a directory";
    return false;
  }
  return true;
}

}  // namespace

int run_import(std::string_view csv, std::string_view file, std::istream& in, std::ostream& out,
               std::ostream& err) {
  const std::string csv_shown = csv == "-" ? "stdin" : common::shown_text(csv);
  const std::string file_shown = common::shown_text(file);
  std::string why;
  CsvInput input;
  if (!open_csv(csv, in, input, why)) {
    err << "tvdb: cannot read " << csv_shown << ": " << why << "\n";
    return exit_usage;
  }
  // The database is locked before it is read, so that what is checked against is what is appended to.
  common::StagedFile::Opened opened = common::StagedFile::open(std::string(file), "tvdb-import");
  if (opened.problem == common::StagedFile::Problem::busy) {
    err << "tvdb: another run is writing " << file_shown << "; it is left as it was\n";
    return exit_failed;
  }
  if (opened.problem == common::StagedFile::Problem::backup_stands) {
    err << "tvdb: a run that wrote " << file_shown << " ended in its last step; its old contents are in "
        << common::shown_text(opened.backup)
        << ": copy that file over it to restore them (or remove it to keep the file as it is);"
           " nothing written\n";
    return exit_failed;
  }
  Existing db;
  if (!read_existing(file, db, why)) {
    err << "tvdb: cannot read " << file_shown << ": " << why << "\n";
    return exit_usage;
  }
  // A database that cannot be written to is found out where the writing would begin.
  common::StagedFile* const staged = opened.file.get();
  if (staged != nullptr && db.exists) {
    staged->copy_present_contents();
    if (db.lacks_line_end) staged->write("\r\n");
  }

  OutBuffer report(err);
  RowChecker checker{csv_shown, file_shown, db, report, 0, {}, {}};
  CsvReader reader(input.source(), longest_row, true);
  CsvRow row;
  CsvProblem problem;
  std::array<char, disk_width> disk{};
  std::size_t records = 0;
  bool first = true;
  for (;;) {
    const CsvReader::Next next = reader.next(row, problem);
    if (next == CsvReader::Next::end) break;
    if (next == CsvReader::Next::problem) {
      checker.refuse(problem.line, problem.message);
      continue;
    }
    if (std::exchange(first, false) && is_header(row)) continue;
    // Once a row is refused nothing is written, so the rest is only checked.
    if (checker.check(row, disk) && checker.problems == 0 && staged != nullptr)
      staged->write(std::string_view(disk.data(), disk.size()));
    ++records;
  }
  if (reader.read_failed()) {
    report.flush();
    err << "tvdb: cannot read " << csv_shown << ": a read failed; nothing written to " << file_shown << "\n";
    return exit_usage;
  }
  if (checker.problems > 0) {
    report.append("tvdb: nothing written to ");
    report.append(file_shown);
    report.append("\n");
    report.flush();
    return exit_failed;
  }
  report.flush();
  if (records == 0) {
    out << "no records in " << csv_shown << "; " << file_shown << " left as it was\n";
    return exit_ok;
  }
  if (db.ctrl_z) {
    err << "tvdb: " << file_shown << " holds a Ctrl-Z, and records appended behind it would never be read;"
        << " nothing written (tvdb check shows where it stands)\n";
    return exit_failed;
  }
  const common::StagedFile::Committed committed =
      staged != nullptr ? staged->commit() : common::StagedFile::Committed::failed;
  if (committed == common::StagedFile::Committed::not_synced) {
    err << "tvdb: " << file_shown
        << " is written but may not be on the disk yet: syncing its directory failed: "
        << std::strerror(staged->error()) << "\n";
    return exit_failed;
  }
  if (committed != common::StagedFile::Committed::done) {
    const int error = staged != nullptr ? staged->error() : opened.error;
    err << "tvdb: writing " << file_shown << " failed: " << std::strerror(error != 0 ? error : EIO);
    if (staged != nullptr && !staged->backup_left().empty())
      err << "; its old contents are in " << common::shown_text(staged->backup_left()) << "\n";
    else
      err << "; it is left as it was\n";
    return exit_failed;
  }
  out << records << (records == 1 ? " record" : " records") << " appended to " << file_shown << "\n";
  return exit_ok;
}

}  // namespace dbtool
