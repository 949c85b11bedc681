// tvdb import: CSV rows appended to a database as records, all of them or none.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/prefix_db.h"
#include "dbtool/cp437_text.h"
#include "dbtool/csv.h"
#include "dbtool/tvdb.h"
#include "kit/cp437.h"

namespace dbtool {

namespace {

namespace fs = std::filesystem;

constexpr int lowest_prefix = 200;

std::string trim_blanks(std::string_view s) {
  const std::size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return std::string(s.substr(start, s.find_last_not_of(' ') - start + 1));
}

// CSV text for a message, its control bytes made visible.
std::string shown_csv(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) {
      out += shown_bytes(std::string_view(&c, 1));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// '*', 'B', 'C' or 'D', with b, c and d taken as capitals; 0 for anything else.
char band_of(std::string_view text) {
  if (text.size() != 1) return 0;
  const char c = text[0] >= 'b' && text[0] <= 'd' ? static_cast<char>(text[0] - 'a' + 'A') : text[0];
  return common::is_band(c) ? c : 0;
}

bool is_header(const CsvRow& row) {
  constexpr std::array<std::string_view, 3> names = {"prefix", "locality", "band"};
  if (row.fields.size() != names.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string f = trim_blanks(row.fields[i]);
    std::transform(f.begin(), f.end(), f.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    if (f != names[i]) return false;
  }
  return true;
}

// What the database already holds, so that nothing appended hides behind it.
struct Existing {
  bool exists = false;
  std::uintmax_t size = 0;
  bool ctrl_z = false;                           // records appended behind it would never be read
  bool lacks_line_end = false;                   // a new record would be glued to its last line
  std::array<std::size_t, 1000> first_record{};  // by prefix value, 1-based; 0 for none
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
    db.size += bytes.size();
    if (std::find(bytes.begin(), bytes.end(), common::ctrl_z) != bytes.end()) db.ctrl_z = true;
    last = bytes.back();
    raw->take_raw(bytes.size());
  }
  if (raw->failed()) {
    why = "a read failed";
    return false;
  }
  db.lacks_line_end = db.size > 0 && last != '\n';

  std::optional<common::DosTextIn> in = open_database(file, why);
  if (!in) return false;
  common::PrefixRecord record{};
  for (std::size_t n = 1; common::read_record(*in, record); ++n) {
    const std::string_view p(record.prefix.data(), strnlen(record.prefix.data(), record.prefix.size()));
    if (p.size() == 3 && std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const int value = std::stoi(std::string(p));
      if (db.first_record[static_cast<std::size_t>(value)] == 0)
        db.first_record[static_cast<std::size_t>(value)] = n;
    }
    record = common::PrefixRecord{};
  }
  if (in->failed()) {
    why = "a read failed";
    return false;
  }
  return true;
}

// The checks of one row; the record when it passes, its problems otherwise.
struct RowChecker {
  std::string_view file;
  const Existing& db;
  std::array<std::size_t, 1000> csv_line{};  // by prefix value: the CSV line that holds it
  std::vector<CsvProblem>& problems;

  std::optional<common::PrefixRecord> check(const CsvRow& row) {
    const std::size_t before = problems.size();
    const auto refuse = [&](std::string message) { problems.push_back({row.line, std::move(message)}); };
    if (row.fields.size() != 3) {
      refuse("row has " + std::to_string(row.fields.size()) + " fields, not 3 (prefix,locality,band)");
      return std::nullopt;
    }
    common::PrefixRecord record{};

    const std::string prefix = trim_blanks(row.fields[0]);
    if (prefix.size() != 3 ||
        !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      refuse("prefix \"" + shown_csv(prefix) + "\" is not three digits");
    } else if (const int value = std::stoi(prefix); value < lowest_prefix) {
      refuse("prefix " + prefix + " is below 200");
    } else {
      const auto v = static_cast<std::size_t>(value);
      if (csv_line[v] != 0) {
        refuse("prefix " + prefix + " is already on line " + std::to_string(csv_line[v]) + " of the CSV");
      } else if (db.first_record[v] != 0) {
        refuse("prefix " + prefix + " is already in " + std::string(file) + " (line " +
               std::to_string(db.first_record[v]) + ")");
      }
      if (csv_line[v] == 0) csv_line[v] = row.line;
      std::memcpy(record.prefix.data(), prefix.data(), 3);
    }

    // Trailing blanks are padding anyway; blanks in front belong to the name. An empty locality is
    // a record of 23 blanks, as tventry writes one when its locality entry is left with Escape.
    std::string_view locality = row.fields[1];
    locality = locality.substr(0, locality.find_last_not_of(' ') + 1);
    const Cp437Text text = utf8_to_cp437(locality);
    if (!text.error.empty()) {
      refuse("locality: " + text.error);
    } else if (const auto control = std::find_if(text.bytes.begin(), text.bytes.end(),
                                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; });
               control != text.bytes.end()) {
      refuse("locality: character \"" + kit::cp437_to_utf8(std::string_view(&*control, 1)) +
             "\" would be the control byte " + shown_bytes(std::string_view(&*control, 1)) + " in the file");
    } else if (text.bytes.size() > static_cast<std::size_t>(common::locale_width)) {
      refuse("locality is " + std::to_string(text.bytes.size()) + " characters long, at most 23");
    } else {
      std::string name = text.bytes;
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      name.resize(common::locale_width, ' ');
      std::memcpy(record.locale.data(), name.data(), name.size());
    }

    const std::string band = trim_blanks(row.fields[2]);
    if (const char b = band_of(band)) {
      record.band[0] = b;
    } else {
      refuse("band \"" + shown_csv(band) + "\" is not one of *, B, C, D");
    }
    if (problems.size() != before) return std::nullopt;
    return record;
  }
};

bool read_csv(std::string_view csv, std::istream& in, std::string& text, std::string& why) {
  if (csv == "-") {
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
      why = "a read failed";
      return false;
    }
    return true;
  }
  std::error_code ec;
  if (fs::is_directory(fs::path(csv), ec)) {
    why = "it is a directory";
    return false;
  }
  std::ifstream file{std::string(csv), std::ios::binary};
  if (!file) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << file.rdbuf();
  if (file.bad()) {
    why = "a read failed";
    return false;
  }
  text = std::move(all).str();
  return true;
}

// Appends the records in one go; on a failure the file is put back to its former length.
bool append_records(std::string_view file, const Existing& db,
                    const std::vector<common::PrefixRecord>& records, std::string& why) {
  const fs::path path{std::string(file)};
  std::optional<common::DosTextOut> out = common::DosTextOut::open(path, common::DosTextOut::Mode::append);
  if (!out) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = !db.lacks_line_end || out->write("\n");
  for (const common::PrefixRecord& r : records) ok = ok && common::write_record(*out, r);
  ok = out->close() && ok;
  if (ok) return true;
  why = errno != 0 ? std::strerror(errno) : "a write failed";
  std::error_code ec;
  if (db.exists) {
    fs::resize_file(path, db.size, ec);
  } else {
    fs::remove(path, ec);
  }
  return false;
}

}  // namespace

int run_import(std::string_view csv, std::string_view file, std::istream& in, std::ostream& out,
               std::ostream& err) {
  const std::string csv_name = csv == "-" ? "stdin" : std::string(csv);
  std::string text;
  std::string why;
  if (!read_csv(csv, in, text, why)) {
    err << "tvdb: cannot read " << csv_name << ": " << why << "\n";
    return exit_usage;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // the byte-order mark some editors write

  Existing db;
  if (!read_existing(file, db, why)) {
    err << "tvdb: cannot read " << file << ": " << why << "\n";
    return exit_usage;
  }

  CsvTable table = parse_csv(text);
  std::vector<CsvProblem> problems = std::move(table.problems);
  RowChecker checker{file, db, {}, problems};
  std::vector<common::PrefixRecord> records;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (i == 0 && is_header(table.rows[0])) continue;
    if (std::optional<common::PrefixRecord> r = checker.check(table.rows[i])) records.push_back(*r);
  }

  if (!problems.empty()) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CsvProblem& a, const CsvProblem& b) { return a.line < b.line; });
    for (const CsvProblem& p : problems) err << csv_name << ":" << p.line << ": " << p.message << "\n";
    err << "tvdb: nothing written to " << file << "\n";
    return exit_failed;
  }
  if (records.empty()) {
    out << "no records in " << csv_name << "; " << file << " left as it was\n";
    return exit_ok;
  }
  if (db.ctrl_z) {
    err << "tvdb: " << file << " holds a Ctrl-Z, and records appended behind it would never be read;"
        << " nothing written (tvdb check shows where it stands)\n";
    return exit_failed;
  }
  errno = 0;
  if (!append_records(file, db, records, why)) {
    err << "tvdb: writing " << file << " failed: " << why << "; it is left as it was\n";
    return exit_failed;
  }
  out << records.size() << (records.size() == 1 ? " record" : " records") << " appended to " << file << "\n";
  return exit_ok;
}

}  // namespace dbtool
