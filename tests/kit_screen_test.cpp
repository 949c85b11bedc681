// The whole screen: start-up, monochrome mapping, save and restore, direct drawing and the cursor.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_platform.h"

namespace {

// Drives the kit's screen calls against a scripted platform, then checks the cells, attributes,
// cursor and memory count that the kit holds. The fixture leaves init_screen to each test, because
// init_screen copies the platform's start-up screen and monochrome flag, so a test has to set
// those first. Drawing calls change kit.screen at once; the platform gets a frame only when
// present is called. The platform is declared before the kit because the kit is built on it.
struct KitScreen : ::testing::Test {
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
};

TEST(KitMono, MapsAttributesToTheMonochromePair) {
  // Read each attribute as blink 0x80, background 0x70 and foreground 0x0F. 0x9F has blink,
  // background 1 and a bright foreground, giving 0x80 + 0x0F = 0x8F; 0xB4 has blink on background
  // 3, giving 0x80 + 0x70 = 0xF0. A reversed cell loses brightness: 0x6E gives 0x70.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0x30, 0x70}, {0x17, 0x07}, {0x1F, 0x0F}, {0x4F, 0x0F}, {0x08, 0x07},  // the system's colours
      {0x03, 0x07}, {0x47, 0x07}, {0x0F, 0x0F}, {0x20, 0x70}, {0x6E, 0x70},  // backgrounds 2 and 6 reverse
      {0x70, 0x70}, {0x9F, 0x8F}, {0xB4, 0xF0}, {0x88, 0x87}, {0x00, 0x07},  // blink kept, dark grey dims
  };
  // The cast to int prints the failing attribute as a hex number; a std::uint8_t would go out as a
  // character.
  for (const auto& [in, out] : cases) EXPECT_EQ(kit::mono_attr(in), out) << std::hex << int(in);
}

TEST_F(KitScreen, StartsFromThePlatformScreenAndItsMonochromeFlag) {
  platform.startup = test::screen_from_text("C:\\>dir", 0x1E);
  platform.startup.cursor_row = 1;
  platform.mono = true;
  kit::init_screen(kit);
  EXPECT_EQ(test::row_text(kit.screen, 0, 0, 7), "C:\\>dir");
  EXPECT_TRUE(kit.mono);
  EXPECT_EQ(kit::attr_under_cursor(kit), 0x1E);  // the start-up screen as it was, unmapped
  kit::print_at(kit, 2, 0, 0x30, "bar");
  kit::fill_rect(kit, 3, 0, 3, 1, 'x', 0x4F);
  EXPECT_EQ(kit.screen.at(2, 0).attr, 0x70);
  EXPECT_EQ(kit.screen.at(3, 1).attr, 0x0F);
  // The border and interior attributes are mapped separately: 0x30 becomes 0x70 and 0x17 becomes
  // 0x07. Interior position 0, 0 is screen cell 6, 6, one in from the corner at 5, 5.
  kit::open_window(kit, 5, 5, 8, 20, 2, 0x30, 0x17);
  kit::print_window(kit, 0, 0, 0x4F, "F2");
  EXPECT_EQ(kit.screen.at(5, 5).attr, 0x70);  // border
  EXPECT_EQ(kit.screen.at(7, 7).attr, 0x07);  // interior
  EXPECT_EQ(kit.screen.at(6, 6).attr, 0x0F);  // printed
}

TEST_F(KitScreen, ScreenOptionsTakeMonochromeAndRefuseSnowAvoidance) {
  kit::init_screen(kit);
  EXPECT_FALSE(kit.mono);
  EXPECT_EQ(kit::set_screen_option(kit, kit::option_cga_snow), kit::err_option);
  EXPECT_FALSE(kit.cga_snow);
  EXPECT_EQ(kit::set_screen_option(kit, kit::option_monochrome), 0);
  EXPECT_TRUE(kit.mono);
  kit::clear_screen(kit, 0x17);
  EXPECT_EQ(kit.screen.at(24, 79), (kit::Cell{' ', 0x07}));
}

TEST_F(KitScreen, PrintAtRunsOnIntoTheNextRowAndStopsAtTheScreenEnd) {
  kit::init_screen(kit);
  // Columns 77 to 79 take "abc" and the next row takes "de", so the third cell read there is still
  // blank.
  kit::print_at(kit, 0, 77, 0x30, "abcde");
  EXPECT_EQ(test::row_text(kit.screen, 0, 77, 3) + test::row_text(kit.screen, 1, 0, 3), "abcde ");
  // Four cells are left from column 76 of the last row: "0123" is written, the rest dropped and
  // the error set.
  kit::print_at(kit, 24, 76, 0x30, "0123456789");
  EXPECT_EQ(test::row_text(kit.screen, 24, 76, 4), "0123");
  EXPECT_EQ(kit.error, kit::err_too_long);
  const kit::Screen before = kit.screen;
  kit::print_at(kit, 25, 0, 0x30, "x");
  kit::print_at(kit, 3, -1, 0x30, "x");
  EXPECT_TRUE(kit.screen.cells == before.cells);
  EXPECT_EQ(kit.screen.cursor_row, 0);  // printing never moves the cursor
}

TEST_F(KitScreen, FillRectIsInclusiveAndCutAtTheScreen) {
  kit::init_screen(kit);
  // Rows 23 to 30 and columns 77 to 90 are cut to rows 23 to 24 and columns 77 to 79. The expected
  // text starts one row and one column outside, to show that nothing spilled there.
  kit::fill_rect(kit, 23, 77, 30, 90, 0xB0, 0x0F);
  EXPECT_EQ(test::screen_text(kit.screen, {22, 76, 24, 79}), "\n ░░░\n ░░░\n");
  kit::fill_rect(kit, 5, 5, 4, 9, 'x', 0x0F);  // empty
  EXPECT_EQ(test::row_text(kit.screen, 5, 5, 1), " ");
}

TEST_F(KitScreen, SaveAndRestoreBringBackEveryCellAndTheMemory) {
  platform.startup = test::screen_from_text("user@host:~$ ./tarivon", 0x07);
  kit::init_screen(kit);
  auto saved = kit::save_screen(kit);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(kit.memory_used, kit::saved_screen_bytes);
  kit::clear_screen(kit, 0x1F);
  kit::open_window(kit, 2, 2, 10, 40, 2, 0x17, 0x17);
  // Open windows are charged to the same memory count, so they must go before it can return to
  // zero.
  kit::close_all(kit);
  kit::restore_screen(kit, std::move(saved));
  EXPECT_TRUE(kit.screen.cells == platform.startup.cells);
  EXPECT_EQ(kit.memory_used, 0u);
}

TEST_F(KitScreen, SaveFailsWithoutMemoryAndRestoringNothingDoesNothing) {
  kit::init_screen(kit);
  kit.memory_limit = kit::saved_screen_bytes - 1;
  auto saved = kit::save_screen(kit);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(kit.error, kit::err_memory);
  kit::print_at(kit, 0, 0, 0x07, "kept");
  kit::restore_screen(kit, std::move(saved));
  EXPECT_EQ(test::row_text(kit.screen, 0, 0, 4), "kept");
}

TEST_F(KitScreen, ClearScreenBlanksInTheAttributeUnderTheCursor) {
  platform.startup = test::screen_from_text("prompt", 0x1E);
  platform.startup.cursor_row = 0;
  platform.startup.cursor_col = 3;
  kit::init_screen(kit);
  kit::clear_screen(kit, kit::attr_under_cursor(kit));
  for (const kit::Cell& c : kit.screen.cells) ASSERT_EQ(c, (kit::Cell{' ', 0x1E}));
  EXPECT_EQ(kit.screen.cursor_col, 0);
}

TEST_F(KitScreen, ShowingTheCursorBringsBackTheShapeItHadWhenHidden) {
  kit::init_screen(kit);
  kit::set_cursor_shape(kit, kit::CursorShape::insert);
  kit::hide_cursor(kit);
  // A second hide must not replace the remembered insert shape with the hidden state.
  kit::hide_cursor(kit);
  EXPECT_FALSE(kit.screen.cursor_visible);
  kit::show_cursor(kit);
  EXPECT_TRUE(kit.screen.cursor_visible);
  EXPECT_EQ(kit.screen.cursor_shape, kit::CursorShape::insert);
  kit::place_cursor(kit, 23, 0);
  EXPECT_EQ(kit.screen.cursor_row, 23);
  kit::present(kit);
  EXPECT_EQ(platform.frames, 1);
  EXPECT_EQ(platform.last_frame.cursor_row, 23);
}

TEST_F(KitScreen, DirectDrawingShowsOverWindowsUntilTheyAreRedrawn) {
  kit::init_screen(kit);
  const kit::Handle h = kit::open_window(kit, 0, 0, 4, 20, 2, 0x17, 0x17);
  kit::print_at(kit, 0, 5, 0x30, "12:00:00");
  EXPECT_EQ(test::row_text(kit.screen, 0, 5, 8), "12:00:00");
  // Printing went to the background as well as the screen, so the text survives the window.
  // Showing the window draws its own image again, whose top border covers the text.
  kit::hide_window(kit);  // the background keeps what was printed
  EXPECT_EQ(test::row_text(kit.screen, 0, 5, 8), "12:00:00");
  kit::show_window(kit, h);
  EXPECT_EQ(test::row_text(kit.screen, 0, 5, 8), "────────");
}

}  // namespace

namespace {

TEST(KitErrors, EveryCodeHasItsText) {
  // 77 is no known code and checks the fallback text.
  const std::pair<int, std::string_view> cases[] = {
      {kit::err_escape, "Escape key was pressed"},   {kit::err_memory, "Memory allocation error"},
      {kit::err_not_found, "Record not found"},      {kit::err_stack_empty, "Window stack empty"},
      {kit::err_coordinates, "Invalid coordinates"}, {kit::err_too_long, "String is too long"},
      {kit::err_box_type, "Invalid box type"},       {77, "Unknown error"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(kit::error_text(code), text) << code;
}

}  // namespace
