// The entry builder's dialogue: a file name, then prefix, locality and band per record until Escape.
#include "entry/tventry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/ascii.h"
#include "common/dos_text.h"
#include "common/locate_file.h"
#include "common/prefix_db.h"
#include "kit/line_input.h"
#include "tariff/typed_record.h"

namespace entry {

namespace {

constexpr std::string_view start_text = "\n\nUse the escape key at any PREFIX prompt to end and save!\n";
constexpr std::string_view name_format = "'Enter the output file name: 'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
// R off: Enter is taken only once all three digits are there, so no short prefix reaches the file.
constexpr std::string_view prefix_format = "'Enter the prefix: '!R!###";
constexpr std::string_view band_format = "'Enter the band [*,B,C,D]: '<*BCDbcd>";

// 23 positions that take any character but a line feed or Ctrl-Z: either would cut the record
// short for every reader of the file (a carriage return never arrives: it is Enter).
std::string locale_format() {
  std::string f = "'Enter the locale: '";
  for (int i = 0; i < common::locale_width; ++i) f += "[\n\x1a]";
  return f;
}

// Remembers that the input has ended, so that no prompt is repeated into nothing.
class WatchedConsole : public kit::Console {
 public:
  explicit WatchedConsole(kit::Console& inner) : inner_(inner) {}
  int read_key() override {
    int key = inner_.read_key();
    if (key < 0) ended = true;
    return key;
  }
  void write(std::string_view text) override { inner_.write(text); }
  void write_data(std::string_view text) override { inner_.write_data(text); }
  std::string file_name(std::string_view typed) override { return inner_.file_name(typed); }
  bool ended = false;

 private:
  kit::Console& inner_;
};

// A message about the file: its name, as typed, never acts on the terminal.
void say(kit::Console& console, std::string_view before, std::string_view name, std::string_view after) {
  console.write(before);
  console.write_data(name);
  console.write(after);
}

struct Output {
  std::string name;  // as typed, for the messages
  std::string path;  // the file it stands for
  common::DosTextOut file;
};

// What is written to a regular file reaches the disk before the next prompt; a device has no disk.
bool sync_file(std::FILE* f) {
  struct stat st {};
  const int fd = ::fileno(f);
  if (::fstat(fd, &st) != 0) return false;
  return !S_ISREG(st.st_mode) || ::fsync(fd) == 0;
}

// Writes one record and hands it to the disk at once. When that fails, the file is cut back to
// where the record began, so it never keeps part of one.
bool append_record(Output& out, const common::PrefixRecord& record) {
  std::error_code size_unknown;
  const std::uintmax_t size_before = std::filesystem::file_size(out.path, size_unknown);
  bool ok = common::write_record(out.file, record);
  ok = out.file.flush() && ok;
  ok = ok && sync_file(out.file.file());
  if (!ok) {
    out.file.close();  // whatever the stream still held goes out now, before the cut
    std::error_code ignored;
    if (!size_unknown) std::filesystem::resize_file(out.path, size_before, ignored);
  }
  return ok;
}

int write_failed(kit::Console& console, const std::string& name) {
  say(console, "\nCould not write file ", name, ".");
  return exit_write_failed;
}

int finish(kit::Console& console, Output& out) {
  return out.file.close() ? exit_done : write_failed(console, out.name);
}

}  // namespace

int run_tventry(kit::Console& raw_console) {
  WatchedConsole console(raw_console);
  console.write(start_text);

  std::string name;
  kit::line_input(console, name, name_format);
  name = std::string(common::ascii::trim_right(name, common::ascii::white_space));
  // An existing file whose name matches in any case is the one appended to, so that a database
  // written on DOS in capitals is not joined by a second one beside it.
  std::string path = console.file_name(name);
  if (!name.empty()) path = common::find_in_any_case(path).value_or(path).string();
  std::optional<common::DosTextOut> file;
  if (!name.empty()) file = common::DosTextOut::open(path, common::DosTextOut::Mode::append);
  if (!file) {
    say(console, "\nCould not open file ", name, ".");
    return exit_open_failed;
  }
  Output out{name, path, std::move(*file)};

  const std::string locale_fmt = locale_format();
  for (;;) {
    console.write("\n\n");
    std::string prefix;
    if (kit::line_input(console, prefix, prefix_format) != kit::line_entered) return finish(console, out);

    console.write("\n");
    std::string locale;
    kit::line_input(console, locale, locale_fmt);  // Escape leaves it blank, and the record goes on

    // An empty band would leave the record one character short: ask until there is one.
    std::string band;
    while (band.empty() && !console.ended) {
      console.write("\n");
      kit::line_input(console, band, band_format);
    }
    // The input ended inside the record: what was typed of it is dropped, nothing written.
    if (console.ended) return finish(console, out);

    if (!append_record(out, tariff::typed_record(prefix, locale, band[0])))
      return write_failed(console, out.name);
  }
}

}  // namespace entry
