// tarivon's test fixture: a temporary working directory with a small configuration and databases,
// a scripted platform that keeps the screen seen at each key, and tarivon's golden screens.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyzer/tarivon.h"
#include "tests/support/config_text.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_platform.h"

namespace test {

constexpr kit::Key marker = kit::keys::f1;  // a key no prompt takes: it only marks a moment

// Keeps what the screen showed whenever a key was taken, and every animation frame.
class Platform : public ScriptedPlatform {
 public:
  struct Seen {
    kit::Key key;
    kit::Screen screen;  // as presented when the key was taken
    kit::Ticks at;
  };
  std::vector<Seen> seen;
  std::vector<kit::Screen> animation;
  std::vector<kit::Ticks> tone_at;       // when each tone began
  std::function<void(kit::Key)> on_key;  // runs as each key is taken, to change the state at that moment

  std::optional<kit::Key> wait_key(kit::Ticks until) override {
    std::optional<kit::Key> k = ScriptedPlatform::wait_key(until);
    if (k) seen.push_back({*k, last_frame, now});
    if (k && on_key) on_key(*k);
    return k;
  }
  void tone(unsigned divisor, kit::Ticks until) override {
    tone_at.push_back(now);
    ScriptedPlatform::tone(divisor, until);
  }
  void frame_pause() override {
    ScriptedPlatform::frame_pause();
    animation.push_back(last_frame);
  }
  // The screen when the n-th marker (from 0) was pressed.
  const Seen& marker_seen(int n = 0) const {
    for (const Seen& s : seen)
      if (s.key == marker && n-- == 0) return s;
    throw std::runtime_error("marker not reached");
  }
  const kit::Screen& at_marker(int n = 0) const { return marker_seen(n).screen; }
  // When the first key `k` was taken.
  kit::Ticks taken_at(kit::Key k) const {
    for (const Seen& s : seen)
      if (s.key == k) return s.at;
    throw std::runtime_error("key not taken");
  }
  // The script, chaining as this class.
  Platform& key(kit::Key k) {
    ScriptedPlatform::key(k);
    return *this;
  }
  Platform& type(std::string_view text) {
    ScriptedPlatform::type(text);
    return *this;
  }
  Platform& pause(kit::Ticks ticks) {
    ScriptedPlatform::pause(ticks);
    return *this;
  }
  // A key for a timed wait: it comes once the program sleeps in it, so the wait does not discard it.
  Platform& in_wait(kit::Key k) {
    at_next_wait().key(k);
    return *this;
  }
  // Ends the splash and the database window at once; the keys after it reach the prefix prompt.
  Platform& skip_start() { return in_wait(' ').in_wait(' '); }
  Platform& enter_prefix(std::string_view digits) {
    type(digits);
    key(kit::keys::enter);
    return *this;
  }
};

// The rates of every band: first minute and each further minute, in cents, for "$$$", "$$", "$".
inline const Rates test_rates = {{
    {{"25", "20", "15"}, {"10", "8", "5"}},   // '*'
    {{"30", "24", "18"}, {"12", "10", "6"}},  // 'B'
    {{"40", "32", "24"}, {"14", "11", "7"}},  // 'C'
    {{"50", "40", "30"}, {"16", "13", "9"}},  // 'D'
}};

// The databases of the fixture. 344: 312 alone. 455: 708 and 815. 566: all three. 677: none.
// 788: 708 with a band that has no rates; 790: 815 with no band at all. 231/232: localities of 20 and 21
// characters in 312.
inline std::string db708() {
  return disk_record("BRACKENFORD", "455", 'D') + disk_record("ORVELLE", "566", 'C') +
         disk_record("MARSH END", "788", 'x');
}
inline std::string db312() {
  return disk_record("KESTREL PARK", "344", 'B') + disk_record("HALDEN CROSS", "566", 'B') +
         disk_record("TWENTY LETTERS NAMED", "231", 'C') + disk_record("TWENTY ONE LETTERS AB", "232", 'C');
}
// The last line of 815 lacks its band: the line end stands in the band field.
inline std::string db815() {
  return disk_record("VARNE", "455", '*') + disk_record("LOW TARRING", "566", '*') +
         "SHORT LINE             790\r\n";
}

// A fresh working directory (PATH pointing at an empty directory inside it) for each test.
class TarivonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "empty");
    setenv("PATH", (dir_ / "empty").c_str(), 1);
    // No configuration of the user's may answer for a missing one.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) previous_xdg_ = xdg;
    setenv("XDG_CONFIG_HOME", (dir_ / "empty").c_str(), 1);
    unsetenv("TARIVON_CFG");
    write_file("AC708.TVF", db708());
    write_file("AC312.TVF", db312());
    write_file("AC815.TVF", db815());
    write_config({"AC312.TVF", "AC708.TVF", "AC815.TVF"});
  }
  void TearDown() override {
    if (previous_xdg_)
      setenv("XDG_CONFIG_HOME", previous_xdg_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  // Database names in the file's order 312, 708, 815, and the rates.
  static void write_config(const std::array<std::string, tariff::area_count>& names,
                           const Rates& rates = test_rates) {
    write_file("TARIVON.CFG", config_text(names, rates));
  }

  // Runs the whole program; `prepare` may change the fresh state first (the memory limit, say).
  int run(std::vector<std::string_view> args = {"tarivon"},
          const std::function<void(analyzer::Tarivon&)>& prepare = {}) {
    state_ = std::make_unique<analyzer::Tarivon>(p);
    if (prepare) prepare(*state_);
    return analyzer::run_tarivon(*state_, args);
  }
  analyzer::Tarivon& state() { return *state_; }
  const kit::Screen& screen() { return state_->kit.screen; }

  WorkDir work_;  // made first and removed last; gives the working directory and PATH back
  Platform p;
  std::filesystem::path dir_ = work_.path();

 private:
  std::optional<std::string> previous_xdg_;
  std::unique_ptr<analyzer::Tarivon> state_;
};

// The attributes of the system, one letter each.
inline const Legend legend = {
    {0x17, 'W'}, {0x08, 's'}, {0x0F, '.'}, {0x30, 'b'}, {0x4F, 'K'}, {0x47, 'N'},
    {0x03, 'f'}, {0x07, 'g'}, {0x1F, 'S'}, {0x70, 'r'}, {0x00, '0'},
};

// Compares with tests/golden/<name>.txt (see expect_golden_file).
inline void expect_golden(const kit::Screen& s, const std::string& name) {
  expect_golden_file(s, std::filesystem::path(TARIVON_GOLDEN_DIR) / (name + ".txt"), legend);
}

}  // namespace test
