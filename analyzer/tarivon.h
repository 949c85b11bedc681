// The analyzer's program state and its entry point; every other analyzer file works on a Tarivon.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/prefix_db.h"
#include "kit/kit.h"
#include "tariff/area_codes.h"
#include "tariff/config.h"

namespace analyzer {

constexpr int exit_fatal = 1;  // no configuration file, or a window that could not be opened

// One area code: its database and what the current lookup found in it.
struct AreaSlot {
  std::string area_code;
  std::string database_name;      // as configured; empty when the area code has no usable database
  kit::Handle result_window = 0;  // its window in the current lookup, 0 when none
  char band_text = 0;             // the band of the record found, kept for the Compute window
};

// The slots in the order of the search, each with its area code.
inline std::array<AreaSlot, tariff::area_count> slots_in_search_order() {
  std::array<AreaSlot, tariff::area_count> slots;
  for (std::size_t k = 0; k < slots.size(); ++k)
    slots[k].area_code = std::to_string(tariff::area_codes[tariff::search_order[k]]);
  return slots;
}

// One exploding open, until the imploding close that follows it.
struct ExplodeRecord {
  std::uint8_t layers = 0;    // intermediate frames plus the window itself
  std::uint16_t divisor = 0;  // tone of the first closing layer
  kit::Handle window = 0;     // the window it opened, so a plain close can drop the record
};
// What an ExplodeRecord costs against the kit's memory limit.
constexpr std::size_t explode_record_bytes = 16;

// Everything the program holds. run_tarivon builds one; a test may build its own first (to lower the
// kit's memory limit, say) and hand it over.
struct Tarivon {
  explicit Tarivon(kit::Platform& platform) : kit(platform) {}

  kit::Kit kit;
  std::array<AreaSlot, tariff::area_count> slots = slots_in_search_order();
  tariff::RateTable rates{};
  std::filesystem::path config_directory;  // databases not found otherwise are looked for there
  common::PrefixRecord current_record{};   // every search reads into it
  std::string prefix_text = "   ";
  bool compute_mode = false;
  int match_count = 0;
  kit::Handle compute_window = 0;  // kept: a hidden window covers no cell, so it cannot be found again
  std::vector<ExplodeRecord> explode_stack;  // the last one is the top
  std::unique_ptr<kit::SavedScreen> saved_screen;
};

// The slot of an area code in the order of the configuration file and the database window
// (tariff::area_codes).
AreaSlot& slot_in_file_order(Tarivon& t, int index);

// The whole program, from the first step of start-up to its exit; args[0] is the program name.
// Gives the exit code: 0 after Esc at the prefix prompt, exit_fatal on the two fatal paths.
int run_tarivon(Tarivon& t, std::span<const std::string_view> args);
int run_tarivon(kit::Platform& platform, std::span<const std::string_view> args);

}  // namespace analyzer
