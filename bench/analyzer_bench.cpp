// tarivon on the scripted platform (no tones, no frame pacing): the lookup of a prefix held by all
// three databases, from Enter to the third window drawn, and a whole run from start to exit; and the
// terminal's screen writer over that lookup's frames, with warm caches and with cold ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/frame.h"
#include "analyzer/results.h"
#include "analyzer/screens.h"
#include "analyzer/tarivon.h"
#include "analyzer/window_look.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminfo.h"
#include "tariff/area_codes.h"
#include "tests/support/ansi_caps.h"
#include "tests/support/config_text.h"
#include "tests/support/scripted_platform.h"

namespace {

constexpr int records_per_database = 400;  // the size of the sample data
const char* const shared_prefix = "999";   // last in every file: the longest search

std::string record(int n, std::string_view prefix, char band) {
  std::string locale = "LOCALITY " + std::to_string(n);
  locale.resize(23, ' ');
  return locale + std::string(prefix) + band + "\r\n";
}

// A working directory with the configuration and three databases, made once.
struct Data {
  std::filesystem::path dir;
  Data() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarivon-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::ofstream(dir / "TARIVON.CFG", std::ios::binary)
        << test::config_text({"AC312.TVF", "AC708.TVF", "AC815.TVF"}, test::counting_rates(10));
    for (const char* name : {"AC312.TVF", "AC708.TVF", "AC815.TVF"}) {
      std::string text;
      for (int n = 0; n < records_per_database - 1; ++n)
        text += record(n, std::to_string(200 + n), "*BCD"[n % 4]);
      text += record(records_per_database, shared_prefix, 'B');
      std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::filesystem::current_path(dir);
    setenv("PATH", "/nonexistent", 1);
  }
  ~Data() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Data& data() {
  static Data d;
  return d;
}

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The state at the prefix prompt: main screen, prefix window, databases as configured.
void to_prompt(analyzer::Tarivon& t) {
  kit::init_screen(t.kit);
  analyzer::draw_main_screen(t);
  const std::array<const char*, tariff::area_count> names = {"AC312.TVF", "AC708.TVF", "AC815.TVF"};
  for (int i = 0; i < static_cast<int>(tariff::area_count); ++i)
    analyzer::slot_in_file_order(t, i).database_name = names[static_cast<std::size_t>(i)];
  const auto& r = analyzer::prefix_window_rect;
  kit::open_window(t.kit, r.top, r.left, r.bottom, r.right, analyzer::window_style, analyzer::window_attr,
                   analyzer::window_attr);
}

// CPU time of show_lookup_results on a fresh state, as after Enter at the first prompt.
void BM_LookupThreeWindows(benchmark::State& state) {
  data();
  for (auto _ : state) {
    test::ScriptedPlatform p;
    analyzer::Tarivon t(p);
    to_prompt(t);
    const double start = cpu_seconds();
    analyzer::show_lookup_results(t, shared_prefix);
    state.SetIterationTime(cpu_seconds() - start);
    if (t.match_count != 3) state.SkipWithError("the prefix was not found three times");
  }
}
BENCHMARK(BM_LookupThreeWindows)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Start to exit: keys end the splash and the database window at once, three lookups (one with the
// Compute form and a line), Esc out of the form and out of the program.
void BM_WholeRun(benchmark::State& state) {
  data();
  const std::vector<std::string_view> args = {"tarivon"};
  for (auto _ : state) {
    test::ScriptedPlatform p;
    p.at_next_wait().key(' ').at_next_wait().key(' ');
    p.type("999").key(kit::keys::enter).type("201").key(kit::keys::enter);
    p.key(kit::keys::f2).type("999").key(kit::keys::enter);
    p.type("1").key(kit::keys::enter).type("30").key(kit::keys::enter).key(kit::keys::enter);
    p.key(kit::keys::esc).key(kit::keys::esc);
    const double start = cpu_seconds();
    const int code = analyzer::run_tarivon(p, args);
    state.SetIterationTime(cpu_seconds() - start);
    if (code != 0 || p.script_exhausted) state.SkipWithError("the run did not end as scripted");
  }
}
BENCHMARK(BM_WholeRun)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct RecordingPlatform : test::ScriptedPlatform {
  std::vector<kit::Screen> screens;
  void present(const kit::Screen& screen) override {
    ScriptedPlatform::present(screen);
    screens.push_back(screen);
  }
};

// The screens of the lookup above, the one before Enter first.
std::vector<kit::Screen> lookup_frames() {
  data();
  RecordingPlatform p;
  analyzer::Tarivon t(p);
  to_prompt(t);
  p.screens = {p.last_frame};
  analyzer::show_lookup_results(t, shared_prefix);
  if (t.match_count != 3) std::abort();
  return p.screens;
}

// Those frames written in turn with xterm's strings, as a run in a pseudo-terminal writes them.
void BM_WriteLookupFrames(benchmark::State& state) {
  static const std::vector<kit::Screen> frames = lookup_frames();
  terminal::TermCaps caps = test::ansi_caps(terminal::ColourDepth::sixteen);
  const terminal::Placement at = terminal::place_screen(kit::Screen::rows, kit::Screen::cols, caps);
  std::size_t bytes = 0;
  for (auto _ : state) {
    terminal::WriterState st;
    st.shown = frames.front();
    st.shown_valid = true;
    bytes = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
      bytes += terminal::render_screen(frames[i], st, caps, at).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["frames"] = static_cast<double>(frames.size() - 1);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteLookupFrames)->Unit(benchmark::kMicrosecond);

// The same with the caches emptied before each frame, as a run in a pseudo-terminal meets them after
// each 15 ms pause: what the data and code the writer touches cost when they come from memory.
void BM_WriteLookupFramesCold(benchmark::State& state) {
  static const std::vector<kit::Screen> frames = lookup_frames();
  static std::vector<char> sweep(64 << 20, 1);  // twice the largest last-level cache in common use
  terminal::TermCaps caps = test::ansi_caps(terminal::ColourDepth::sixteen);
  const terminal::Placement at = terminal::place_screen(kit::Screen::rows, kit::Screen::cols, caps);
  for (auto _ : state) {
    terminal::WriterState st;
    st.shown = frames.front();
    st.shown_valid = true;
    std::chrono::duration<double> writing{};
    for (std::size_t i = 1; i < frames.size(); ++i) {
      long sum = 0;
      for (std::size_t k = 0; k < sweep.size(); k += 64) sum += sweep[k];
      benchmark::DoNotOptimize(sum);
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(terminal::render_screen(frames[i], st, caps, at).size());
      writing += std::chrono::steady_clock::now() - start;
    }
    state.SetIterationTime(writing.count());
  }
}
BENCHMARK(BM_WriteLookupFramesCold)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
