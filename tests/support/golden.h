// Golden screens: a screen as 25 lines of characters and 25 lines of attribute letters, compared
// with a file that holds the same.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/screen.h"
#include "tests/support/files.h"
#include "tests/support/screen_text.h"

namespace test {

// The screen as golden text: its characters, a separator, its attributes as the legend's letters.
inline std::string golden_view(const kit::Screen& s, const Legend& legend) {
  return screen_text(s) + "--\n" + attr_map(s, legend);
}

// Compares the screen with the golden file. With TARIVON_UPDATE_GOLDEN=1 a screen that differs is
// written to the file instead, and the test still fails, so that a run with the variable left set
// never passes: look at the new file with git diff, then run again without it.
inline void expect_golden_file(const kit::Screen& s, const std::filesystem::path& file,
                               const Legend& legend) {
  const std::string actual = golden_view(s, legend);
  const bool present = std::filesystem::exists(file);
  const std::string expected = read_file(file);
  if (present && actual == expected) return;
  if (std::getenv("TARIVON_UPDATE_GOLDEN")) {
    write_file(file, actual);
    ADD_FAILURE() << "golden screen " << file.stem().string() << " written to " << file
                  << "; check it with git diff and run again without TARIVON_UPDATE_GOLDEN";
    return;
  }
  ASSERT_TRUE(present) << "no golden screen " << file;
  EXPECT_EQ(actual, expected) << "golden screen " << file.stem().string();
}

}  // namespace test
