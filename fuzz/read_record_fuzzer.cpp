// Fuzzes the database reader: read_record and find_prefix over arbitrary bytes, checked against a
// plain model of the file (CR dropped, Ctrl-Z ends it, four fields taken by count).
//
// Input: byte 0 may ask for a run of plain filler records in front (so that what follows lands on
// the reader's 64 KiB buffer boundary), bytes 1..3 the prefix searched (0xFF ends it early), the
// rest is the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dos_text.h"
#include "common/prefix_db.h"
#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"

namespace {

using common::PrefixRecord;

std::string scratch_file() {
  static const std::string path = fuzz::make_scratch_dir("fuzz-read-record") + "/DB.TVF";
  return path;
}

void write_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

// The text as a DOS reader sees it.
std::string dos_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    if (c == common::ctrl_z) break;
    if (c != '\r') text += c;
  }
  return text;
}

struct ModelRecord {
  std::string locale, prefix, band;
};

struct Model {
  std::string_view text;
  std::size_t at = 0;
  std::string line_end;

  // Up to `max` characters, stopping after a line end; nothing taken leaves the field alone.
  std::size_t field(std::string& f, std::size_t max) {
    const std::size_t start = at;
    while (at - start < max && at < text.size())
      if (text[at++] == '\n') break;
    const std::size_t n = at - start;
    if (n > 0) f.assign(text.data() + start, n);
    return n;
  }
  bool read(ModelRecord& r) {
    if (field(r.locale, 23) == 0) return false;
    field(r.prefix, 3);
    field(r.band, 1);
    field(line_end, 1);
    return true;
  }
};

// A field as a C string: up to its first NUL.
std::string_view c_str(const char* p, std::size_t size) {
  return {p, strnlen(p, size)};
}
// The model's field as the reader would store it: a NUL byte in the data ends the string.
std::string_view c_str(const std::string& s) {
  return {s.data(), strnlen(s.data(), s.size())};
}

bool same(const PrefixRecord& r, const ModelRecord& m) {
  return c_str(r.locale.data(), r.locale.size()) == c_str(m.locale) &&
         c_str(r.prefix.data(), r.prefix.size()) == c_str(m.prefix) &&
         c_str(r.band.data(), r.band.size()) == c_str(m.band);
}

using fuzz::check;

bool terminated(const PrefixRecord& r) {
  return std::memchr(r.locale.data(), 0, r.locale.size()) &&
         std::memchr(r.prefix.data(), 0, r.prefix.size()) && std::memchr(r.band.data(), 0, r.band.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::string prefix;
  for (int i = 1; i <= 3 && data[i] != 0xFF; ++i) prefix += static_cast<char>(data[i]);
  const std::string_view input(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string path = scratch_file();
  // The model reads the input's own bytes; plain filler in front of them is known without reading.
  const std::string text = dos_text(input);

  if ((data[0] & 0xF0) != 0xF0) {
    write_file(path, input);
    // Record by record, into one record as a caller would, against the model.
    std::optional<common::DosTextIn> in = common::DosTextIn::open(path);
    check(in.has_value(), "cannot open the scratch file");
    PrefixRecord r;
    ModelRecord m;
    Model model{text, 0, {}};
    for (;;) {
      const bool got = common::read_record(*in, r);
      const bool want = model.read(m);
      check(got == want, "read_record and the model disagree on the end");
      check(terminated(r), "a field is not terminated");
      if (!got) break;
      check(same(r, m), "read_record took other fields than the model");
    }
  } else {
    // Enough filler records that the end of the reader's first read falls within the first
    // kilobyte of the input; only the search is run over such a file (reading it byte by
    // byte under the fuzzer's instrumentation takes too long).
    const std::string_view filler =
        (data[0] & 0x08) ? "FILLER                 ~~~*\r\n" : "FILLER                 ~~~*\n";
    const std::size_t count = (common::DosTextIn::buffer_size - 600) / filler.size() + (data[0] & 0x07) * 3;
    std::string file;
    file.reserve(count * filler.size() + input.size());
    for (std::size_t i = 0; i < count; ++i) file += filler;
    file += input;
    write_file(path, file);
  }
  const bool filled = (data[0] & 0xF0) == 0xF0;

  // The search: the first record whose prefix equals the one asked for, as the model finds it.
  {
    PrefixRecord found;
    const bool got = common::find_prefix(prefix, path, found);
    ModelRecord m;
    Model model{text, 0, {}};
    bool want = false;
    if (filled) {
      // The reads go on from the last filler record: a short record keeps its fields.
      m = {"FILLER                 ", "~~~", "*"};
      want = prefix == "~~~";
    }
    while (!want && model.read(m))
      if (c_str(m.prefix) == prefix) want = true;
    check(got == want, "find_prefix and the model disagree on finding the prefix");
    if (got) check(same(found, m), "find_prefix found another record than the model");
    check(terminated(found), "the found record is not terminated");
  }

  // The writer: the fields up to their NULs, one band byte, CR LF.
  {
    PrefixRecord r;
    const std::size_t n = std::min<std::size_t>(size - 4, 27);
    std::memcpy(r.locale.data(), data + 4, std::min<std::size_t>(n, 23));
    if (n > 23) std::memcpy(r.prefix.data(), data + 4 + 23, std::min<std::size_t>(n - 23, 3));
    if (n > 26) r.band[0] = static_cast<char>(data[4 + 26]);
    const std::string out_path = path + ".out";
    {
      std::optional<common::DosTextOut> out =
          common::DosTextOut::open(out_path, common::DosTextOut::Mode::truncate);
      check(out.has_value(), "cannot open the writer's scratch file");
      check(common::write_record(*out, r), "write_record failed");
      check(out->close(), "closing the written file failed");
    }
    std::string want;
    for (char c :
         std::string(c_str(r.locale.data(), 24)) + std::string(c_str(r.prefix.data(), 4)) + r.band[0] + '\n')
      want += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::FILE* f = std::fopen(out_path.c_str(), "rb");
    check(f != nullptr, "cannot read the written file back");
    std::string got(want.size() + 1, '\0');
    got.resize(std::fread(got.data(), 1, got.size(), f));
    std::fclose(f);
    check(got == want, "write_record wrote other bytes");
  }
  return 0;
}
