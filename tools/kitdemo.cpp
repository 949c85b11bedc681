// A small program on the window kit and the terminal platform: colours, CP437, the kit's key wait with a
// running clock as its idle routine, and the code of every key read. Esc ends it.
// Keys: i insert cursor, h hide/show cursor, b bell, t tone, n NumLock on/off, f 20 animation frames and
// T 18 one-tick tones, each timed on row 24.
// Options: --message TEXT (written at the exit), --exit N (the exit code), --keytest (raw bytes shown),
// --ignore-esc (a program that will not leave: only q ends it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/kit.h"
#include "platform/terminal/terminal_platform.h"

namespace {

struct Demo {
  std::string message;
  int exit_code = 0;
  bool keytest = false;
  bool ignore_esc = false;
  bool numlock = false;
  std::string bytes;  // raw input since the last key, for --keytest
};

void draw(kit::Kit& kit) {
  kit::fill_rect(kit, 0, 0, 24, 79, 0xB0, 0x0F);
  kit::fill_rect(kit, 0, 0, 0, 79, ' ', 0x30);
  kit::print_at(kit, 0, 1, 0x30, "kitdemo  Esc ends  i insert  h cursor  b bell  t tone  n NumLock");
  // Every attribute: background by row, foreground by column.
  for (int bg = 0; bg < 16; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      char text[3];
      std::snprintf(text, sizeof text, "%X%X", bg, fg);
      kit::print_at(kit, 2 + bg, 2 + fg * 3, static_cast<std::uint8_t>(bg << 4 | fg), text);
    }
  kit::print_at(kit, 19, 2, 0x17,
                "\xD6\xC4\xC4\xB7 \xBA\xB0\xB1\xB2\xDB\xBA \xD3\xC4\xC4\xBD \x82\x9B\xE1\xF8");
  kit::print_at(kit, 22, 2, 0x07, "Key: ----");
  kit::place_cursor(kit, 22, 12);
}

void show_key(kit::Kit& kit, Demo& d, kit::Key key) {
  char text[32];
  std::snprintf(text, sizeof text, "Key: %04X", key);
  kit::print_at(kit, 22, 2, 0x07, text);
  if (!d.keytest) return;
  std::string line = "Bytes:";
  for (unsigned char c : d.bytes) {
    std::snprintf(text, sizeof text, " %02X", c);
    line += text;
  }
  line.resize(70, ' ');
  kit::print_at(kit, 23, 2, 0x07, line);
  d.bytes.clear();
}

template <typename Step>
void time_it(kit::Kit& kit, const char* what, int count, Step step) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) step();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  char text[64];
  std::snprintf(text, sizeof text, "%s: %d in %lld ms   ", what, count, static_cast<long long>(ms.count()));
  kit::print_at(kit, 24, 2, 0x07, text);
}

int run(kit::Platform& p, Demo& d) {
  kit::Kit kit(p);
  kit::init_screen(kit);
  draw(kit);
  kit::set_idle(kit, [&kit] { kit::print_at(kit, 0, 72, 0x30, kit::time_string(kit, kit::time_hh_mm_ss)); });
  for (;;) {
    kit::Key key = kit::read_key(kit);
    show_key(kit, d, key);
    switch (key) {
      case kit::keys::esc:
        if (d.ignore_esc) break;
        [[fallthrough]];
      case 'q':
        if (!d.message.empty()) p.write_stdout(d.message);
        return d.exit_code;
      case 'i':
        kit::set_cursor_shape(kit, kit.screen.cursor_shape == kit::CursorShape::normal
                                       ? kit::CursorShape::insert
                                       : kit::CursorShape::normal);
        break;
      case 'h':
        if (kit.screen.cursor_visible)
          kit::hide_cursor(kit);
        else
          kit::show_cursor(kit);
        break;
      case 'b':
        p.write_stdout("\a");
        break;
      case 't':
        kit::tone(kit, 500, 1);
        break;
      case 'n':
        p.set_numlock(d.numlock = !d.numlock);
        break;
      case 'f':
        time_it(kit, "Frames", 20, [&kit] { kit::present_frame(kit); });
        break;
      case 'T':
        time_it(kit, "Tones", 18, [&kit] { kit::tone(kit, 500, 1); });
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Demo d;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--message") && i + 1 < argc)
      d.message = argv[++i];
    else if (!std::strcmp(argv[i], "--exit") && i + 1 < argc)
      d.exit_code = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--keytest"))
      d.keytest = true;
    else if (!std::strcmp(argv[i], "--ignore-esc"))
      d.ignore_esc = true;
  }
  int code = 0;
  int sig = 0;
  try {
    terminal::TerminalPlatform platform;
    if (d.keytest) platform.set_input_observer([&d](std::string_view bytes) { d.bytes += bytes; });
    code = run(platform, d);
    sig = platform.ending_signal();
  } catch (const terminal::TerminalError& e) {
    std::fprintf(stderr, "kitdemo: %s\n", e.what());
    return 1;
  }
  return terminal::exit_status(code, sig);
}
