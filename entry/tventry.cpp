// The entry builder's dialogue: a file name, then prefix, locality and band per record until Escape.
#include "entry/tventry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/dos_text.h"
#include "common/file_write.h"
#include "common/locate_file.h"
#include "common/prefix_db.h"
#include "line_input/line_input.h"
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

struct Output {
  std::string name;  // as typed, for the messages
  int fd = -1;       // open for appending, locked when it is a regular file
  bool regular = false;
  ~Output() {
    if (fd >= 0) ::close(fd);
  }
};

enum class Opened { yes, busy, planted, planted_file, failed };

// Opens the file for appending, made when missing. A regular file is locked, so that two runs never
// put their records into one another's; a device (/dev/null) takes them as it is. The links on the
// way are followed here, not by the kernel, so that one planted by another user is refused, and so
// is a file that such a user put in a directory open to all (it is looked at once open: opening
// without truncating changes nothing, so one put there after a look cannot slip by).
Opened open_output(const std::string& path, Output& out) {
  const std::string place = common::follow_links(path);
  if (place.empty()) return Opened::planted;
  // A FIFO without a reader is refused rather than waited for.
  constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
  struct stat st {};
  common::Locked locked = common::Locked::failed;
  if (::stat(place.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    out.fd = ::open(place.c_str(), (flags & ~O_CREAT) | O_CLOEXEC);
    locked = out.fd >= 0 ? common::Locked::yes : common::Locked::failed;
  } else {
    out.fd = common::open_locked(place, flags, 0666, locked);
  }
  if (out.fd < 0) return locked == common::Locked::busy ? Opened::busy : Opened::failed;
  if (::fstat(out.fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(out.fd);
    out.fd = -1;
    return Opened::failed;
  }
  if (S_ISREG(st.st_mode) && common::planted_in_open_directory(place, st)) {
    ::close(out.fd);
    out.fd = -1;
    return Opened::planted_file;
  }
  out.regular = S_ISREG(st.st_mode);
  const int fl = ::fcntl(out.fd, F_GETFL);
  if (fl >= 0) ::fcntl(out.fd, F_SETFL, fl & ~O_NONBLOCK);
  return Opened::yes;
}

// Writes one record in one piece and hands it to the disk at once. When that fails, the file is
// cut back to where the record began, so it never keeps part of one.
bool append_record(Output& out, const common::PrefixRecord& record) {
  std::string text;
  text.append(record.locale.data(), strnlen(record.locale.data(), record.locale.size()));
  text.append(record.prefix.data(), strnlen(record.prefix.data(), record.prefix.size()));
  text += record.band[0];
  text += "\r\n";
  struct stat before {};
  const bool sized = out.regular && ::fstat(out.fd, &before) == 0;
  const bool ok = common::write_all(out.fd, text) && (!out.regular || ::fsync(out.fd) == 0);
  if (!ok && sized && ::ftruncate(out.fd, before.st_size) == 0) ::fsync(out.fd);
  return ok;
}

int write_failed(kit::Console& console, const std::string& name) {
  say(console, "\nCould not write file ", name, ".");
  return exit_write_failed;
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
  Output out{name};
  const Opened opened = name.empty() ? Opened::failed : open_output(path, out);
  if (opened == Opened::busy) {
    say(console, "\nAnother run is writing file ", name, ".");
    return exit_open_failed;
  }
  if (opened == Opened::planted) {
    say(console, "\nCould not open file ", name,
        ": it leads through a link that another user made in a directory open to all.");
    return exit_open_failed;
  }
  if (opened == Opened::planted_file) {
    say(console, "\nCould not open file ", name, ": it is another user's, in a directory open to all.");
    return exit_open_failed;
  }
  if (opened != Opened::yes) {
    say(console, "\nCould not open file ", name, ".");
    return exit_open_failed;
  }

  const std::string locale_fmt = locale_format();
  for (;;) {
    console.write("\n\n");
    std::string prefix;
    if (kit::line_input(console, prefix, prefix_format) != kit::line_entered) return exit_done;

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
    if (console.ended) {
      say(console, "\nThe input ended inside a record; nothing of it was written to file ", out.name, ".");
      return exit_input_ended;
    }

    if (!append_record(out, tariff::typed_record(prefix, locale, band[0])))
      return write_failed(console, out.name);
  }
}

}  // namespace entry
