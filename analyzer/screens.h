// The start-up screen copy, the splash, the main screen, the clock and the "Current Databases" window.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "analyzer/tarivon.h"

namespace analyzer {

constexpr int banner_rows = 9;
constexpr int banner_cols = 79;
// The splash and status-bar line; on the status bar it must end before the key legend at column 56.
constexpr std::string_view notice_line = "Copyright (C) 1991 Orvelle Software Works, Veltrania.";

// The program's name in block letters, as CP437 rows of banner_cols characters.
const std::array<std::string, banner_rows>& banner();

void save_and_clear_screen(Tarivon& t);   // the screen goes blank in the colours it was started in
void restore_startup_screen(Tarivon& t);  // nothing when no copy could be made
void draw_splash(Tarivon& t);
void splash_pause(Tarivon& t);
void draw_main_screen(Tarivon& t);
void show_clock(Tarivon& t);
// The line of one area code in the database window: its configured name, or "= none".
std::string database_line(const AreaSlot& slot);
void show_databases(Tarivon& t);

}  // namespace analyzer
