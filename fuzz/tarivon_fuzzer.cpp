// Fuzzes a whole tarivon run on the scripted platform: start-up, lookups, the Compute form and the
// exit, driven by fuzzed keys against a small copy of the sample data.
//
// Input: byte 0 picks the switches, a monochrome display and a low memory limit; then each byte
// is a key from a table of the keys tarivon knows, arriving when the program next waits. 0xD0..
// 0xDF types the next key ahead, 0xE0..0xEF pauses before it, from 0xF0 the two bytes after it are
// any 16-bit key.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/tarivon.h"
#include "fuzz/scratch_dir.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"
#include "tests/support/scripted_platform.h"

namespace {

namespace fs = std::filesystem;
namespace k = kit::keys;

void fail(const char* what) {
  std::fprintf(stderr, "tarivon fuzzer: %s\n", what);
  std::abort();
}
void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

void write(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The sample data when it is there, else a small set of our own; the run's working directory.
void make_data() {
  const fs::path dir = fuzz::make_scratch_dir("fuzz-tarivon");
  const fs::path sample = TARIVON_DATA_DIR;
  std::error_code ec;
  if (fs::exists(sample / "TARIVON.CFG", ec)) {
    for (const auto& e : fs::directory_iterator(sample, ec))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), ec);
  } else {
    const test::Rates rates = {{{{"12", "8", "5.5"}, {"6", "4", "2.5"}},
                                {{"20", "15", "9"}, {"10", "7", "4"}},
                                {{"30", "22", "14"}, {"15", "11", "7"}},
                                {{"45", "33", "20"}, {"22", "16", "10"}}}};
    write(dir / "TARIVON.CFG", test::config_text({"312.TVF", "708.TVF", "815.TVF"}, rates));
    write(dir / "708.TVF", test::disk_record("BRACKENFORD", "271", 'C') +
                               test::disk_record("ALDER", "344", '*') +
                               test::disk_record("MILL END", "999", 'D'));
    write(dir / "312.TVF", test::disk_record("HARBOUR", "344", 'B') +
                               test::disk_record("EAST SIDE", "200", 'B') + "SHORT LINE 12\r\n" +
                               test::disk_record("QUAY", "555", 'C'));
    write(dir / "815.TVF", test::disk_record("FARLEY", "344", 'D') + test::disk_record("NORTH", "815", '*') +
                               "\x1a" + test::disk_record("GONE", "777", 'B'));
  }
  if (chdir(dir.c_str()) != 0) std::abort();
}

constexpr std::array<kit::Key, 30> key_table = {
    '0',     '1',      '2',    '3',      '4',      '5',    '6',           '7',    '8',          '9',
    '2',     '3',      '4',    k::enter, k::enter, k::esc, k::f2,         k::tab, k::shift_tab, k::backspace,
    k::left, k::right, k::del, k::ins,   k::home,  k::end, k::ctrl_enter, k::up,  'x',          ' ',
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Made on the first input, not at start: with -jobs the parent runs none and stays where it is.
  static const bool ready = [] {
    make_data();
    setenv("PATH", "", 1);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  test::ScriptedPlatform platform;
  platform.mono = (data[0] & 0x04) != 0;
  for (int r = 0; r < kit::Screen::rows; ++r)
    for (int c = 0; c < kit::Screen::cols; ++c)
      platform.startup.at(r, c) = {static_cast<std::uint8_t>('a' + (r + c) % 26),
                                   static_cast<std::uint8_t>(r)};
  platform.startup.cursor_row = 3;
  platform.startup.cursor_col = 7;

  bool ahead = false;
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b >= 0xD0 && b < 0xE0) {
      ahead = true;
      continue;
    }
    if (b >= 0xE0 && b < 0xF0) {
      platform.pause(static_cast<kit::Ticks>((b & 0x0F) * 8));
      continue;
    }
    if (!ahead) platform.at_next_wait();
    ahead = false;
    if (b >= 0xF0 && i + 2 < size) {
      platform.key(static_cast<kit::Key>(data[i + 1] << 8 | data[i + 2]));
      i += 2;
    } else {
      platform.key(key_table[b % key_table.size()]);
    }
  }

  std::vector<std::string_view> args = {"tarivon"};
  if (data[0] & 0x01) args.push_back("-m");
  if (data[0] & 0x02) args.push_back("/C");
  const bool tight = (data[0] & 0x08) != 0;

  analyzer::Tarivon t(platform);
  // Enough for the screens and a window or two, so that the out-of-memory ends are reached too.
  if (tight) t.kit.memory_limit = 8000 + static_cast<std::size_t>(data[0] >> 4) * 700;
  int code = -1;
  try {
    code = analyzer::run_tarivon(t, args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarivon fuzzer: %s\n", e.what());
    std::abort();
  }

  if (code == analyzer::exit_fatal) {
    check(tight, "tarivon ended fatally with memory to spare");
    check(platform.output.find('\n') != std::string::npos, "a fatal end without its message");
    return 0;
  }
  check(code == 0, "tarivon ended with an unexpected code");
  check(!platform.numlock.empty() && platform.numlock.front() && !platform.numlock.back(),
        "NumLock was not switched on at start and off at the exit");
  check(platform.output.find_first_not_of('\a') == std::string::npos, "a normal run wrote other than bells");
  for (int r = 0; r < kit::Screen::rows; ++r)
    for (int c = 0; c < kit::Screen::cols; ++c)
      check(platform.last_frame.at(r, c) == platform.startup.at(r, c),
            "the start-up screen was not put back");
  check(platform.last_frame.cursor_row == 23 && platform.last_frame.cursor_col == 0 &&
            platform.last_frame.cursor_visible,
        "the cursor is not shown at row 23, column 0 at the exit");
  return 0;
}
