// Windows: the border and title look, shadows, the stack order, sliding and the window prints.
#include <gtest/gtest.h>

#include <vector>

#include "kit/kit.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_platform.h"

namespace {

using test::Area;
using test::attr_map;
using test::screen_text;

// Opens, changes and removes windows through the kit and compares the resulting screen, as text
// and as a map of attributes. Opening or activating a window puts it on top, and the calls that
// take no handle (titles, shadows, prints, hiding, closing) work on that active window, so the
// order of calls decides which window they reach. What a window uncovers is checked against a copy
// of the screen taken earlier or against a second kit that never had the window there. Both need
// the known background that SetUp paints.
struct KitWindows : ::testing::Test {
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
  void SetUp() override {
    kit::init_screen(kit);
    kit::fill_rect(kit, 0, 0, 24, 79, 0xB0, 0x0F);  // a shaded background shows what a window covers
  }
  // Opens a style 2 window with one attribute for border and interior; returns its handle, or 0
  // when the kit refuses.
  kit::Handle open(int top, int left, int bottom, int right, std::uint8_t attr = 0x17) {
    return kit::open_window(kit, top, left, bottom, right, 2, attr, attr);
  }
};

// The letters for attr_map. A shadow of 0x08 on a blinking cell gives 0x80 + 0x08 = 0x88, which
// has a letter of its own so that kept blink can be seen.
const test::Legend legend = {{0x0F, '.'}, {0x17, 'W'}, {0x08, 's'}, {0x47, 'N'}, {0x88, 'b'}, {0x8F, 'B'}};

TEST_F(KitWindows, DrawsStyle2BorderCentredTitleAndShadow) {
  EXPECT_EQ(open(1, 2, 4, 16), 1);
  // The interior is columns 3 to 15, 13 wide, and the title has 11 characters: 3 + 13/2 - 11/2 = 3
  // + 6 - 5 = 4, so one border line stays on each side.
  kit::set_title(kit, "\xB4 Compute \xC3", kit::title_centre, 0x17);
  kit::add_shadow(kit, 0x08);
  kit::print_window(kit, 0, 1, 0x17, " Hours: ");
  const Area area{0, 0, 6, 20};
  EXPECT_EQ(screen_text(kit.screen, area),
            "░░░░░░░░░░░░░░░░░░░░░\n"
            "░░╓─┤ Compute ├─╖░░░░\n"
            "░░║  Hours:     ║░░░░\n"
            "░░║             ║░░░░\n"
            "░░╙─────────────╜░░░░\n"
            "░░░░░░░░░░░░░░░░░░░░░\n"
            "░░░░░░░░░░░░░░░░░░░░░\n");
  // The shadow is the window's rectangle moved one row down and two columns right: rows 2 to 5,
  // columns 4 to 18, less what the window covers. Only attributes change there, which is why the
  // text above shows the plain background.
  EXPECT_EQ(attr_map(kit.screen, legend, area),
            ".....................\n"
            "..WWWWWWWWWWWWWWW....\n"
            "..WWWWWWWWWWWWWWWss..\n"
            "..WWWWWWWWWWWWWWWss..\n"
            "..WWWWWWWWWWWWWWWss..\n"
            "....sssssssssssssss..\n"
            ".....................\n");
}

TEST_F(KitWindows, PlacesTitlesByTheCentringRuleAndCutsThem) {
  struct Case {
    int left, right;
    std::string_view title;
    int placement;
    int start;  // first column written
    std::string_view shown;
  };
  // The centred starts fit first interior column + width/2 - length/2, with each half rounded down
  // on its own. For columns 29 to 51 the interior starts at 30 and is 21 wide, and the title has
  // 16 characters: 30 + 10 - 8 = 32. Halving the difference once would give the same here, but not
  // for an even width with an odd length.
  const Case cases[] = {
      {25, 55, "\xB4 Current Databases \xC3", kit::title_centre, 30, "\xB4 Current Databases \xC3"},
      {29, 51, "\xB4 PREFIX ENTRY \xC3", kit::title_centre, 32, "\xB4 PREFIX ENTRY \xC3"},
      {27, 54, "\xB4 A.C. 312 \xC3", kit::title_centre, 35, "\xB4 A.C. 312 \xC3"},
      {10, 17, "ABCDEF", kit::title_centre, 11, "ABCDEF"},  // width 6: no room for the margins, so from first
      {10, 15, "ABCDEFGH", kit::title_centre, 11, "ABCD"},  // cut to the interior width
      {10, 30, "AB", kit::title_left, 11, "AB"},
      {10, 30, "AB", kit::title_right, 28, "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title));
    kit::close_all(kit);
    ASSERT_NE(open(2, c.left, 8, c.right), 0);
    kit::set_title(kit, c.title, c.placement, 0x47);
    std::string written;
    int first = -1;
    // The border is drawn in 0x17, so 0x47 marks just the cells the title wrote.
    for (int col = c.left; col <= c.right; ++col)
      if (kit.screen.at(2, col).attr == 0x47) {
        if (first < 0) first = col;
        written += static_cast<char>(kit.screen.at(2, col).ch);
      }
    EXPECT_EQ(first, c.start);
    EXPECT_EQ(written, c.shown);
  }
}

TEST_F(KitWindows, NewTitleErasesTheOldOne) {
  open(7, 27, 20, 54);
  kit::set_title(kit, "\xB4 A.C. 708 \xC3", kit::title_centre, 0x17);
  kit::set_title(kit, "X", kit::title_centre, 0x17);
  // 28 + 26/2 - 1/2 = 28 + 13 - 0 = 41, so 13 lines stand before the X and 12 after it. The cells
  // of the longer first title are border line again.
  EXPECT_EQ(test::row_text(kit.screen, 7, 27, 28), "╓─────────────X────────────╖");
}

TEST_F(KitWindows, RefusesBadOpensWithTheirCodes) {
  struct Case {
    int top, left, bottom, right, style;
    int code;
  };
  // A bordered window needs more than one row and one column, and must lie within rows 0 to 24 and
  // columns 0 to 79. The last case has no border, so it is refused for its bottom lying above its
  // top and not for lack of room.
  const Case cases[] = {
      {2, 2, 5, 16, 6, kit::err_box_type},     {2, 2, 5, 16, -1, kit::err_box_type},
      {2, 2, 2, 16, 2, kit::err_coordinates},  {2, 2, 5, 2, 2, kit::err_coordinates},
      {2, 2, 25, 16, 2, kit::err_coordinates}, {-1, 2, 5, 16, 2, kit::err_coordinates},
      {2, 70, 5, 80, 2, kit::err_coordinates}, {5, 2, 2, 16, 0, kit::err_coordinates},
  };
  // A refused open must leave both the screen and the memory count as they were.
  const kit::Screen before = kit.screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << ',' << c.left << ',' << c.bottom << ',' << c.right
                                    << " style " << c.style);
    EXPECT_EQ(kit::open_window(kit, c.top, c.left, c.bottom, c.right, c.style, 0x17, 0x17), 0);
    EXPECT_EQ(kit.error, c.code);
  }
  EXPECT_EQ(kit::error_text(kit::err_box_type), "Invalid box type");
  EXPECT_EQ(kit::error_text(kit::err_coordinates), "Invalid coordinates");
  EXPECT_TRUE(kit.screen.cells == before.cells);
  EXPECT_EQ(kit.memory_used, 0u);
}

TEST_F(KitWindows, OpenFailsWithMemoryErrorWhenTheLimitIsReached) {
  // Rows 2 to 5 by columns 2 to 16 are 4 by 15, and rows 2 to 4 by columns 29 to 51 are 3 by 23.
  // The limit is one byte short of both together, so the first fits and the second fails until the
  // first is closed.
  kit.memory_limit = kit::window_bytes(4, 15) + kit::window_bytes(3, 23) - 1;
  EXPECT_EQ(open(2, 2, 5, 16), 1);
  const kit::Screen before = kit.screen;
  EXPECT_EQ(open(2, 29, 4, 51), 0);
  EXPECT_EQ(kit.error, kit::err_memory);
  EXPECT_EQ(kit::error_text(kit), "Memory allocation error");
  EXPECT_TRUE(kit.screen.cells == before.cells);
  kit::close_window(kit);  // closing gives the memory back
  EXPECT_EQ(kit.memory_used, 0u);
  // The failed open used up no handle, and handle 1, though free again, is not given out next.
  EXPECT_EQ(open(2, 29, 4, 51), 2);  // handles keep counting up
}

TEST_F(KitWindows, HandlesComeBackAfterClosingButNeverOneStillHeld) {
  // Held for the whole run: handles 1 and 2, one window shown and one hidden.
  const kit::Handle shown = open(2, 2, 5, 16);
  const kit::Handle hidden = open(2, 29, 4, 51);
  kit::hide_window(kit);
  kit::Handle later = 0;  // opened part-way, when the handles have gone round once, and kept
  kit::Handle before = 0;
  // Three times round all 65535 handles.
  for (int i = 0; i < 3 * 65536; ++i) {
    // By 70000 opens the count has passed 65535 and begun again, so this window holds a handle
    // from the second round, which the remaining rounds must step over too.
    if (i == 70000) {
      later = open(10, 40, 12, 60);
      ASSERT_NE(later, 0);
    }
    const kit::Handle h = open(10, 10, 12, 20);
    ASSERT_NE(h, 0) << "open " << i << ": " << kit::error_text(kit);
    ASSERT_TRUE(h != shown && h != hidden && h != later) << "open " << i << " was given held handle " << h;
    // Two opens in a row must differ, so that a handle kept just after its window closed does not
    // name the next one.
    ASSERT_NE(h, before) << "the handle of the window just closed, at once";
    before = h;
    kit::close_window(kit);
  }
  // The held handles still name their own windows.
  EXPECT_EQ(kit::active_window(kit), later);
  EXPECT_EQ(kit::window_at(kit, 11, 50), later);
  EXPECT_EQ(kit::window_at(kit, 3, 5), shown);
  EXPECT_EQ(kit::show_window(kit, hidden), 0);
  EXPECT_EQ(kit::window_at(kit, 3, 40), hidden);
  // Only the three held windows remain; each window opened in the loop was closed in the same
  // pass.
  EXPECT_EQ(kit.windows.size(), 3u);
}

TEST_F(KitWindows, ShadowKeepsCharactersAndBlinkAndGoesOnClose) {
  kit::print_at(kit, 5, 4, 0x8F, "blink");  // under the bottom shadow row
  const kit::Screen before = kit.screen;
  open(1, 2, 4, 16);
  kit::add_shadow(kit, 0x08);
  EXPECT_EQ(test::row_text(kit.screen, 5, 4, 5), "blink");
  // The bottom shadow row covers columns 4 to 18: five cells of the blinking word become 0x88, and
  // the ten after them 0x08.
  EXPECT_EQ(attr_map(kit.screen, legend, {5, 2, 5, 20}), "..bbbbbssssssssss..\n");
  kit::close_window(kit);
  EXPECT_TRUE(kit.screen.cells == before.cells);
}

TEST_F(KitWindows, ShadowIsCutAtTheScreenEdge) {
  const kit::Screen before = kit.screen;
  open(20, 70, 24, 78);
  kit::add_shadow(kit, 0x08);
  // The shadow would reach row 25 and column 80. Only column 79 of rows 21 to 24 is left of it on
  // the screen.
  EXPECT_EQ(attr_map(kit.screen, legend, {20, 68, 24, 79}),
            "..WWWWWWWWW.\n..WWWWWWWWWs\n..WWWWWWWWWs\n..WWWWWWWWWs\n..WWWWWWWWWs\n");
  kit::close_window(kit);
  EXPECT_TRUE(kit.screen.cells == before.cells);
}

// Opening B and C alone must give the screen that A, B, C minus A gives, whichever way A went.
TEST_F(KitWindows, ClosingOrHidingACoveredWindowLeavesTheOthersRight) {
  // Both kits are built by the same calls, so a difference at the end can come only from window A.
  auto build_bc = [&](kit::Kit& k) {
    kit::open_window(k, 6, 10, 14, 40, 2, 0x17, 0x17);
    kit::print_window(k, 2, 2, 0x17, "window B");
    kit::add_shadow(k, 0x08);
    kit::open_window(k, 10, 30, 18, 60, 2, 0x47, 0x47);
    kit::print_window(k, 2, 2, 0x47, "window C");
    kit::add_shadow(k, 0x08);
  };
  test::ScriptedPlatform other;
  kit::Kit reference{other};
  kit::init_screen(reference);
  kit::fill_rect(reference, 0, 0, 24, 79, 0xB0, 0x0F);
  build_bc(reference);

  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hide" : "close");
    // The first pass leaves B and C open; they must go before the second pass builds its own.
    kit::close_all(kit);
    const kit::Handle a = open(4, 20, 16, 50, 0x17);
    kit::print_window(kit, 0, 0, 0x17, "window A");
    kit::add_shadow(kit, 0x08);
    build_bc(kit);
    ASSERT_EQ(kit::activate(kit, a), 0);  // A comes over both
    // Cell 12, 35 lies inside all three windows, so the answer shows that activating A brought it
    // to the top.
    EXPECT_EQ(kit::window_at(kit, 12, 35), a);
    EXPECT_EQ(test::row_text(kit.screen, 5, 21, 8), "window A");
    if (hide)
      kit::hide_window(kit);
    else
      kit::close_window(kit);
    // Text and attributes are compared apart, so that a shadow wrongly left or lost shows up
    // although it changes no character.
    EXPECT_EQ(screen_text(kit.screen), screen_text(reference.screen));
    EXPECT_EQ(attr_map(kit.screen, legend), attr_map(reference.screen, legend));
  }
}

TEST_F(KitWindows, HiddenWindowComesBackWithItsImageAndShadow) {
  const kit::Screen before = kit.screen;
  const kit::Handle h = open(2, 2, 5, 16);
  kit::set_title(kit, "\xB4 Compute \xC3", kit::title_centre, 0x17);
  kit::add_shadow(kit, 0x08);
  kit::print_window(kit, 1, 1, 0x17, "kept");
  const kit::Screen shown = kit.screen;
  kit::hide_window(kit);
  EXPECT_TRUE(kit.screen.cells == before.cells);
  EXPECT_EQ(kit::window_at(kit, 2, 2), 0);
  EXPECT_EQ(kit::active_window(kit), 0);
  // Closing all windows takes only the shown ones, so the handle of the hidden window still works
  // afterwards.
  kit::close_all(kit);  // hidden windows stay
  EXPECT_EQ(kit::show_window(kit, h), 0);
  EXPECT_TRUE(kit.screen.cells == shown.cells);
  EXPECT_EQ(kit::active_window(kit), h);
}

TEST_F(KitWindows, WindowAtFindsTheUppermostShownWindowBorderIncluded) {
  const kit::Handle a = open(7, 1, 20, 28);
  const kit::Handle b = open(7, 27, 20, 54);
  kit::add_shadow(kit, 0x08);
  // Columns 27 and 28 belong to both windows; the one opened later wins.
  EXPECT_EQ(kit::window_at(kit, 7, 27), b);
  EXPECT_EQ(kit::window_at(kit, 7, 5), a);
  EXPECT_EQ(kit::window_at(kit, 20, 54), b);
  EXPECT_EQ(kit::window_at(kit, 21, 40), 0);  // a shadow covers nothing
  EXPECT_EQ(kit.error, kit::err_not_found);
  EXPECT_EQ(kit::activate(kit, 99), kit::err_not_found);
}

// Records where the window's top-left corner stands at every frame, and whether a shadow showed.
struct FrameRecorder : test::ScriptedPlatform {
  std::vector<std::pair<int, int>> corners;
  bool shadow_seen = false;
  // Called once for each step of a slide. The style 2 top-left corner is character 0xD6, and a
  // single window is open, so each frame adds one position to the path.
  void frame_pause() override {
    ScriptedPlatform::frame_pause();
    for (int r = 0; r < kit::Screen::rows; ++r)
      for (int c = 0; c < kit::Screen::cols; ++c) {
        if (last_frame.at(r, c).ch == 0xD6) corners.emplace_back(r, c);
        if (last_frame.at(r, c).attr == 0x08) shadow_seen = true;
      }
  }
};

TEST(KitSlide, MovesOneCellPerStepColumnsFirstWithoutShadow) {
  FrameRecorder platform;
  kit::Kit kit{platform};
  kit::init_screen(kit);
  kit::fill_rect(kit, 0, 0, 24, 79, 0xB0, 0x0F);
  const kit::Screen before = kit.screen;
  kit::open_window(kit, 7, 27, 20, 54, 2, 0x17, 0x17);
  kit::set_title(kit, "\xB4 A.C. 708 \xC3", kit::title_centre, 0x17);
  kit::add_shadow(kit, 0x08);
  kit::print_window(kit, 1, 1, 0x17, "contents");
  ASSERT_EQ(kit::slide_window(kit, 5, 24), 0);
  // From 7, 27 to 5, 24 takes three column steps and then two row steps. The starting place is not
  // in the list, because the first frame already shows the window moved.
  const std::vector<std::pair<int, int>> path = {{7, 26}, {7, 25}, {7, 24}, {6, 24}, {5, 24}};
  EXPECT_EQ(platform.corners, path);
  EXPECT_FALSE(platform.shadow_seen);

  // The moved window is the one opened at its new place, and what it uncovered is back.
  test::ScriptedPlatform other;
  kit::Kit reference{other};
  kit::init_screen(reference);
  // Both are set because the kit keeps the background apart from the shown screen and redraws from
  // it when windows change.
  reference.screen = before;
  reference.background = before;
  // The same size at the new corner: 14 rows give 5 to 18, and 28 columns give 24 to 51. The
  // shadow is added here too, since the slide hides it only while moving.
  kit::open_window(reference, 5, 24, 18, 51, 2, 0x17, 0x17);
  kit::set_title(reference, "\xB4 A.C. 708 \xC3", kit::title_centre, 0x17);
  kit::add_shadow(reference, 0x08);
  kit::print_window(reference, 1, 1, 0x17, "contents");
  EXPECT_TRUE(kit.screen.cells == reference.screen.cells);
  EXPECT_EQ(kit::window_at(kit, 5, 24), kit::active_window(kit));
  // Rows would run to 12 + 13 = 25 and columns to 60 + 27 = 87, past the last row 24 and column
  // 79.
  EXPECT_EQ(kit::slide_window(kit, 12, 60), kit::err_coordinates);  // would leave the screen
}

TEST_F(KitWindows, PrintsAtInteriorPositionsCutAtTheBorder) {
  open(2, 57, 5, 77, 0x47);  // interior 19 columns
  EXPECT_EQ(kit::print_window(kit, 0, 1, 0x47, "Prefix not found!"), 0);
  // Nine columns are left from position 10 of 19, so "Any key t" is written even though the call
  // reports the text as too long.
  EXPECT_EQ(kit::print_window(kit, 1, 10, 0x47, "Any key to return."), kit::err_too_long);
  EXPECT_EQ(screen_text(kit.screen, {3, 57, 4, 78}), "║ Prefix not found! ║░\n║          Any key t║░\n");
  // Rows 2 to 5 leave two interior rows, 0 and 1, so row 2 would be the border.
  EXPECT_EQ(kit::print_window(kit, 2, 0, 0x47, "x"), kit::err_coordinates);
}

TEST_F(KitWindows, PrintsCentredOrNotAtAll) {
  open(2, 25, 8, 55);                                                 // interior 29 columns
  kit::print_centred(kit, 1, 0x17, "708 Database = abcdefghijklmn");  // 29: fills the row
  // With 30 characters for 29 columns nothing is written, unlike print_window, which writes what
  // fits; the row stays blank below.
  EXPECT_EQ(kit::print_centred(kit, 2, 0x17, "708 Database = abcdefghijklmno"), kit::err_too_long);
  kit::print_centred(kit, 3, 0x17, "815 = none");
  EXPECT_EQ(screen_text(kit.screen, {4, 25, 6, 55}),
            "║708 Database = abcdefghijklmn║\n"
            "║                             ║\n"
            "║         815 = none          ║\n");
}

TEST_F(KitWindows, FormattedPrintFeedsWrapsAndScrolls) {
  open(0, 0, 4, 7);  // interior 3 rows of 6
  kit::window_printf(kit, "%s\n%d", "ab", 12345);
  EXPECT_EQ(kit::window_printf(kit, "6"), 0);  // fills row 1: the cursor moves on at once
  // The cursor is already at the start of the last row, so the line feed scrolls by one: "ab" is
  // lost, "123456" moves to the top row, and z follows an empty row.
  kit::window_printf(kit, "\nz");              // so this line feed lands one row lower, and scrolls
  EXPECT_EQ(screen_text(kit.screen, {1, 1, 3, 6}), "123456\n\nz\n");
  kit::set_window_cursor(kit, 1, 4);
  // Clearing leaves the cursor in place, so the star lands in column 4 of the same row.
  kit::clear_to_eol(kit);
  kit::window_printf(kit, "*");
  EXPECT_EQ(screen_text(kit.screen, {1, 1, 3, 6}), "123456\n    *\nz\n");
  EXPECT_EQ(kit::set_window_cursor(kit, 3, 0), kit::err_coordinates);
}

TEST_F(KitWindows, ClearWindowBlanksTheInteriorAndHomesTheCursor) {
  open(2, 2, 5, 16);
  kit::window_printf(kit, "old text");
  kit::clear_window(kit, 0x47);
  kit::window_printf(kit, "N");
  // N stands in the first interior cell, which shows that clearing sent the cursor back to 0, 0.
  EXPECT_EQ(screen_text(kit.screen, {3, 3, 4, 15}), "N\n\n");
  EXPECT_EQ(kit.screen.at(3, 4).attr, 0x47);
  EXPECT_EQ(kit.screen.at(3, 3).attr, 0x17);  // printing keeps the window's text attribute
}

TEST_F(KitWindows, StyleZeroHasNoBorderAndOtherStylesTheirCorners) {
  open(0, 0, 0, 0);
  kit::close_all(kit);
  ASSERT_NE(kit::open_window(kit, 1, 1, 2, 3, kit::box_none, 0x17, 0x17), 0);
  // Without a border all 2 by 3 cells are interior, so the fourth character wraps to the second
  // row.
  kit::window_printf(kit, "abcd");
  EXPECT_EQ(screen_text(kit.screen, {1, 0, 2, 4}), "░abc░\n░d  ░\n");
  // A window without a border has no line to put a title on.
  EXPECT_EQ(kit::set_title(kit, "t", kit::title_centre, 0x17), kit::err_box_type);
  const std::pair<int, std::string_view> styles[] = {{kit::box_single, "┌─┐"},
                                                     {kit::box_double_vertical, "╓─╖"},
                                                     {kit::box_double, "╔═╗"},
                                                     {kit::box_double_horizontal, "╒═╕"},
                                                     {kit::box_solid, "███"}};
  for (const auto& [style, top] : styles) {
    kit::open_window(kit, 10, 10, 12, 12, style, 0x17, 0x17);
    EXPECT_EQ(test::row_text(kit.screen, 10, 10, 3), top) << "style " << style;
  }
}

TEST_F(KitWindows, TextCursorFollowsTheActiveWindowsCursor) {
  const kit::Handle a = open(2, 2, 8, 30);
  kit::set_window_cursor(kit, 1, 2);
  open(5, 10, 12, 40);
  // Each window keeps its own cursor, and the text cursor shows the active one's. The new window's
  // cursor is at 0, 0, which is screen 5 + 1, 10 + 1.
  EXPECT_EQ(std::pair(kit.screen.cursor_row, kit.screen.cursor_col), std::pair(6, 11));
  kit::activate(kit, a);
  // Back on the first window its kept position 1, 2 counts from interior corner 3, 3, giving 4, 5.
  EXPECT_EQ(std::pair(kit.screen.cursor_row, kit.screen.cursor_col), std::pair(4, 5));
  kit::activate(kit, 2);
  kit::close_window(kit);  // back to the window below
  EXPECT_EQ(std::pair(kit.screen.cursor_row, kit.screen.cursor_col), std::pair(4, 5));
}

TEST_F(KitWindows, CloseWithNoWindowDoesNothing) {
  const kit::Screen before = kit.screen;
  EXPECT_EQ(kit::close_window(kit), kit::err_stack_empty);
  EXPECT_EQ(kit::error_text(kit), "Window stack empty");
  EXPECT_TRUE(kit.screen.cells == before.cells);
}

}  // namespace
