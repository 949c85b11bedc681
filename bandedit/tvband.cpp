// The band editor's dialogue: source and destination names, then the copy with a question per locality.
#include "bandedit/tvband.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "bandedit/plain_records.h"
#include "common/ascii.h"
#include "common/dos_text.h"
#include "common/locate_file.h"
#include "common/prefix_db.h"
#include "common/staged_file.h"
#include "line_input/line_input.h"
#include "tariff/typed_record.h"

namespace bandedit {

namespace {

constexpr std::string_view start_text = "Enter escape anywhere to abort TVBAND!\n\n";
constexpr std::string_view source_format =
    "'Enter input master file name without extension (.TVF assumed): 'FFFFFFFF";
constexpr std::string_view destination_format =
    "'Enter output filename without extension (.TVF assumed): 'FFFFFFFF";
constexpr std::string_view extension = ".tvf";
constexpr int key_escape = 27;

// The name as typed, trailing white space removed, with the extension: what the messages show.
std::string file_name(std::string typed) {
  return std::string(common::ascii::trim_right(typed, common::ascii::white_space)) + std::string(extension);
}

// The file that name stands for: an existing one whose name matches it in any case (the files of
// DOS come in capitals), or else the name itself.
std::string file_path(kit::Console& console, const std::string& name) {
  const std::string path = console.file_name(name);
  return common::find_in_any_case(path).value_or(path).string();
}

// A record read field by field as read_record reads it, with the count of characters each field
// took: a NUL read is a character of its field like any other, not its end.
struct CountedRecord {
  common::PrefixRecord fields;
  std::size_t locale_length = 0;
  std::size_t prefix_length = 0;
  std::string_view locale() const { return {fields.locale.data(), locale_length}; }
  std::string_view prefix() const { return {fields.prefix.data(), prefix_length}; }
};

// Up to `max` characters, stopping after a line end.
std::size_t read_field(common::DosTextIn& in, char* field, std::size_t max) {
  std::size_t n = 0;
  while (n < max) {
    const int c = in.get();
    if (c < 0) break;
    field[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  return n;
}

// False when nothing is left to read.
bool read_counted(common::DosTextIn& in, CountedRecord& r) {
  r = CountedRecord{};
  r.locale_length = read_field(in, r.fields.locale.data(), common::locale_width);
  if (r.locale_length == 0) return false;
  r.prefix_length = read_field(in, r.fields.prefix.data(), common::prefix_width);
  char dropped[2];
  read_field(in, dropped, 1);  // the band, chosen anew
  read_field(in, dropped, 1);  // the line end
  return !in.failed();
}

// The fields as read, the band given, a line end; a line feed goes out as CR LF, as DOS writes it.
bool write_counted(common::StagedFile& out, const CountedRecord& r, char band) {
  std::string text;
  text.reserve(common::record_width + 4);
  for (std::string_view field : {r.locale(), r.prefix(), std::string_view(&band, 1), std::string_view("\n")})
    for (char c : field) {
      if (c == '\n') text += '\r';
      text += c;
    }
  return out.write(text);
}

constexpr int input_ended = -1;

// Waits for '*', 'B', 'C' or 'D' in either case; Escape (key_escape) or the end of the input
// (input_ended) instead.
int ask_band(kit::Console& console, std::string_view prefix, std::string_view locale) {
  console.write("\n");
  console.write_data(prefix);
  console.write("\t");
  console.write_data(locale);
  console.write("\tBand (*,B,C,D) = ");
  for (;;) {
    int key = console.read_key();
    if (key < 0) return input_ended;
    if (key == key_escape) return key_escape;
    if (const std::optional<char> band = tariff::typed_band(static_cast<char>(key))) {
      console.write(std::string(1, *band));
      return *band;
    }
  }
}

// Most records repeat the locality before them: a compare of fixed width the compiler does inline.
bool same_locale(std::string_view locale, const std::string& remembered) {
  if (locale.size() != remembered.size()) return false;
  if (locale.size() == common::locale_width)
    return std::memcmp(locale.data(), remembered.data(), common::locale_width) == 0;
  return locale == remembered;
}

struct Copy {
  common::DosTextIn& source;
  common::StagedFile& destination;
  RecordSink sink;
  std::string remembered_locale;
  char band = 0;
  bool write_failed = false;
};

enum class CopyEnd { source_ended, escaped, input_ended };

// Copies record by record, until the source ends or the questions do.
CopyEnd copy_records(kit::Console& console, Copy& copy) {
  for (;;) {
    // The run of records that repeat the remembered locality goes across in bulk.
    copy_plain_run(copy.source, copy.remembered_locale, copy.band, copy.sink);
    // Well-formed records come straight from the read buffer, at their full width; anything else
    // is read field by field.
    CountedRecord record;
    const bool plain = take_plain_record(copy.source, record.fields);
    if (plain) {
      record.locale_length = common::locale_width;
      record.prefix_length = common::prefix_width;
    } else {
      if (!read_counted(copy.source, record)) return CopyEnd::source_ended;
      // The source ended before this record's prefix: a remnant of leftovers, not a record. (Its
      // band is not needed: every band written is chosen here.)
      if (record.prefix_length == 0) return CopyEnd::source_ended;
    }
    if (!same_locale(record.locale(), copy.remembered_locale)) {
      // (What was answered so far need not be on disk while the user thinks: the copy counts only
      // once committed.) Nothing of this copy will count once a write or a read failed: no more
      // questions.
      if (copy.write_failed || copy.sink.failed() || copy.source.failed()) return CopyEnd::source_ended;
      const int band = ask_band(console, record.prefix(), record.locale());
      if (band == key_escape) return CopyEnd::escaped;
      if (band == input_ended) return CopyEnd::input_ended;
      copy.band = static_cast<char>(band);
      copy.remembered_locale = record.locale();
    }
    if (plain) {
      record.fields.band = {copy.band, '\0'};
      copy.sink.add(record.fields);
    } else if (!copy.sink.flush() || !write_counted(copy.destination, record, copy.band)) {
      copy.write_failed = true;
    }
  }
}

// The copy becomes the destination only when every write went through; otherwise the
// destination is left as it was (or, should even writing it back fail, its old contents are in
// the backup named).
int close_destination(kit::Console& console, common::StagedFile& destination, bool write_failed,
                      const std::string& name) {
  switch (write_failed ? common::StagedFile::Committed::failed : destination.commit()) {
    case common::StagedFile::Committed::done:
      return exit_done;
    case common::StagedFile::Committed::not_synced:
      say(console, "\nOutput file ", name, " is written but may not be on the disk yet!");
      return exit_write_failed;
    case common::StagedFile::Committed::failed:
      break;
  }
  say(console, "\nCould not write output file ", name, "!");
  if (!destination.backup_left().empty())
    say(console, "\nIts old contents are in ", destination.backup_left(), "!");
  return exit_write_failed;
}

// Why the destination cannot be written, said before anything is asked.
int refuse_destination(kit::Console& console, const common::StagedFile::Opened& opened,
                       const std::string& name) {
  using Problem = common::StagedFile::Problem;
  if (opened.problem == Problem::busy) {
    say(console, "\nAnother run is writing output file ", name, "!");
  } else if (opened.problem == Problem::backup_stands) {
    say(console, "\nA run that wrote output file ", name,
        " ended in its last step; its old contents are in ");
    console.write_data(opened.backup);
    console.write(
        ": copy that file over it to restore them (or remove it to keep the file as it is),"
        " then run TVBAND again!");
  } else {
    say(console, "\nCould not open output file ", name, "!");
  }
  return exit_open_failed;
}

}  // namespace

int run_tvband(kit::Console& console) {
  console.write(start_text);

  std::string typed;
  if (kit::line_input(console, typed, source_format) == kit::line_escaped) return exit_done;
  const std::string source_name = file_name(typed);
  const std::string source_path = file_path(console, source_name);
  std::optional<common::DosTextIn> source = common::DosTextIn::open(source_path);
  if (!source) {
    say(console, "\nCould not open file name ", source_name, "!");
    return exit_open_failed;
  }

  console.write("\n\n");
  if (kit::line_input(console, typed, destination_format) == kit::line_escaped) return exit_done;
  const std::string destination_name = file_name(typed);
  const std::string destination_path = file_path(console, destination_name);
  // Opening the destination empties it: were it the source, by whatever name, the database would be lost.
  std::error_code ec;
  if (std::filesystem::equivalent(source_path, destination_path, ec)) {
    say(console, "\nOutput file ", destination_name, " is the input file!");
    return exit_open_failed;
  }
  common::StagedFile::Opened opened = common::StagedFile::open(destination_path, "tvband");
  if (!opened.file) return refuse_destination(console, opened, destination_name);
  common::StagedFile& destination = *opened.file;

  Copy copy{*source, destination, RecordSink(destination), {}, 0, false};
  const CopyEnd end = copy_records(console, copy);
  if (!copy.sink.flush()) copy.write_failed = true;
  // A read that failed is no end of the source: the copy is short, and it is not made the destination.
  if (source->failed()) {
    say(console, "\nCould not read file name ", source_name, "!");
    return exit_open_failed;
  }
  if (end == CopyEnd::input_ended) {
    say(console, "\nThe input ended before every band was given; output file ", destination_name,
        " is left as it was!");
    return exit_open_failed;
  }
  source.reset();
  return close_destination(console, destination, copy.write_failed, destination_name);
}

}  // namespace bandedit
