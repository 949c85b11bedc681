// The terminal's screen writer over the frames of a three-window lookup: the screens tarivon presents
// from Enter to the third window drawn, recorded once on the scripted platform and written in turn
// with xterm's strings, as a pseudo-terminal run writes them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analyzer/frame.h"
#include "analyzer/results.h"
#include "analyzer/screens.h"
#include "analyzer/tarivon.h"
#include "analyzer/window_look.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminfo.h"
#include "tests/support/scripted_platform.h"

namespace {

struct RecordingPlatform : test::ScriptedPlatform {
  std::vector<kit::Screen> screens;
  void present(const kit::Screen& screen) override {
    ScriptedPlatform::present(screen);
    screens.push_back(screen);
  }
};

// The sample data's three databases all hold 214.
std::vector<kit::Screen> lookup_frames() {
  const std::filesystem::path data = std::filesystem::path(TARIVON_SOURCE_DIR) / "data";
  std::filesystem::current_path(data);
  RecordingPlatform p;
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  analyzer::draw_main_screen(t);
  const char* names[3] = {"AC312.TVF", "AC708.TVF", "AC815.TVF"};
  for (int i = 0; i < 3; ++i) analyzer::slot_in_file_order(t, i).database_name = names[i];
  const auto& r = analyzer::prefix_window_rect;
  kit::open_window(t.kit, r.top, r.left, r.bottom, r.right, analyzer::window_style, analyzer::window_attr,
                   analyzer::window_attr);
  p.screens.clear();
  p.screens.push_back(p.last_frame);
  analyzer::show_lookup_results(t, "214");
  if (t.match_count != 3) std::abort();
  return p.screens;
}

void BM_WriteLookupFrames(benchmark::State& state) {
  static const std::vector<kit::Screen> frames = lookup_frames();
  terminal::TermCaps caps = terminal::ansi_caps(terminal::ColourDepth::sixteen);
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

}  // namespace

BENCHMARK_MAIN();
