// Exploding opens and imploding closes: the frames, the tones, the record stack and the fatal exit.
#include "analyzer/explode.h"
#include "analyzer/frame.h"
#include "tests/analyzer_fixture.h"

namespace test {
namespace {

// Opens and closes windows on a scripted platform and checks what was drawn, sounded and left
// behind. The platform keeps a copy of the screen at each frame pause; frame_rect turns each copy
// into a rectangle, and these are compared with the listed ones. Closing must bring back the
// screen from before the opening, with the record stack empty and no memory in use. The later
// tests cover closing with no record on the stack, and memory that runs out before the first frame
// or only at the window itself.
struct Corners {
  int top, left, bottom, right;
  bool operator==(const Corners&) const = default;
};

// Where the style-2 top-left corner of the uppermost frame stands in an animation frame, and its
// opposite corner: the frame's rectangle.
Corners frame_rect(const kit::Screen& s) {
  // Rows are searched from the top, so where frames lie inside one another the outermost is found
  // first.
  for (int row = 0; row < kit::Screen::rows; ++row)
    for (int col = 0; col < kit::Screen::cols; ++col)
      if (s.at(row, col).ch == 0xD6) {
        // Follows the top border to its right corner, then the left border down to its lower
        // corner, so the frame must be whole.
        int right = col;
        while (s.at(row, right).ch != 0xB7) ++right;
        int bottom = row;
        while (s.at(bottom, col).ch != 0xD3) ++bottom;
        return {row, col, bottom, right};
      }
  // No frame at all: these corners equal no listed rectangle, so the comparison fails.
  return {-1, -1, -1, -1};
}

struct ExplodeCase {
  const char* name;
  Corners window;
  std::vector<Corners> frames;
  std::vector<unsigned> closing_tones;
};

class ExplodeTest : public ::testing::TestWithParam<ExplodeCase> {};

TEST_P(ExplodeTest, FramesGrowFromTheMiddleAndCloseLeavesNoTrace) {
  const ExplodeCase& c = GetParam();
  Platform p;
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  kit::fill_rect(t.kit, 0, 0, 24, 79, 0xB0, 0x0F);
  const kit::Screen before = t.kit.screen;

  const kit::Handle h = analyzer::explode_window(t, c.window.top, c.window.left, c.window.bottom,
                                                 c.window.right, 2, 0x17, 0x17);
  ASSERT_NE(h, 0);
  EXPECT_EQ(kit::active_window(t.kit), h);
  std::vector<Corners> drawn;
  for (const kit::Screen& frame : p.animation) drawn.push_back(frame_rect(frame));
  EXPECT_EQ(drawn, c.frames);
  // Only the window is on the screen afterwards: no frame is left, not even partly covered.
  kit::Screen expected = before;
  // The window's own cells are copied over, so the comparison judges only those outside it.
  for (int row = c.window.top; row <= c.window.bottom; ++row)
    for (int col = c.window.left; col <= c.window.right; ++col)
      expected.at(row, col) = t.kit.screen.at(row, col);
  EXPECT_EQ(t.kit.screen.cells, expected.cells);
  EXPECT_EQ(frame_rect(t.kit.screen), c.window);
  ASSERT_EQ(t.explode_stack.size(), 1u);
  // One layer for each frame and one for the window: Result has 5 frames and so 6 layers.
  EXPECT_EQ(t.explode_stack.back().layers, c.frames.size() + 1);
  EXPECT_EQ(p.tones, (std::vector<test::ScriptedPlatform::Tone>{{500, 1}}));

  // Drops the opening tone, so that only the closing ones are compared.
  p.tones.clear();
  EXPECT_EQ(analyzer::implode_window(t), 0);
  EXPECT_EQ(p.tone_divisors(), c.closing_tones);
  EXPECT_EQ(t.kit.screen.cells, before.cells);
  EXPECT_TRUE(t.explode_stack.empty());
  EXPECT_EQ(t.kit.memory_used, 0u);
}

// Frames are listed smallest first, each one row larger on every side and wider by a fixed step:
// the left border of Databases goes 35, 30, then 25 for the window. Closing sounds one tone per
// layer, so two frames give three tones and no frames give one.
INSTANTIATE_TEST_SUITE_P(
    Windows, ExplodeTest,
    ::testing::Values(
        ExplodeCase{"Databases", {2, 25, 8, 55}, {{4, 35, 6, 45}, {3, 30, 7, 50}}, {500, 400, 300}},
        ExplodeCase{"Result",
                    {7, 27, 20, 54},
                    {{12, 37, 15, 44}, {11, 35, 16, 46}, {10, 33, 17, 48}, {9, 31, 18, 50}, {8, 29, 19, 52}},
                    {500, 400, 300, 200, 100, 65536}},
        ExplodeCase{"Notice", {2, 57, 5, 77}, {}, {500}},
        // Two rows tall: no frame, and no division by zero on the way.
        ExplodeCase{"TwoRows", {10, 10, 11, 30}, {}, {500}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Implode, EmptyStackGives4AndDoesNothing) {
  Platform p;
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  // Opened without explode_window, so it has no record on the stack and implode_window must leave
  // it open.
  const kit::Handle h = kit::open_window(t.kit, 2, 2, 5, 16, 2, 0x17, 0x17);
  EXPECT_EQ(analyzer::implode_window(t), kit::err_stack_empty);
  EXPECT_EQ(kit::active_window(t.kit), h);
  EXPECT_TRUE(p.tones.empty());
}

TEST(Explode, NoMemoryForTheRecordDrawsNothing) {
  Platform p;
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  const kit::Screen before = t.kit.screen;
  // One byte short of the record, so the opening must give up before any frame or tone.
  t.kit.memory_limit = analyzer::explode_record_bytes - 1;
  EXPECT_EQ(analyzer::explode_window(t, 2, 25, 8, 55, 2, 0x17, 0x17), 0);
  EXPECT_EQ(t.kit.screen.cells, before.cells);
  EXPECT_TRUE(p.tones.empty());
  EXPECT_TRUE(t.explode_stack.empty());
}

TEST(Explode, WindowThatCannotOpenEndsTheProgramWithKitErrorText) {
  Platform p;
  analyzer::Tarivon t(p);
  kit::init_screen(t.kit);
  // Room for the record and the frames, not for the window.
  t.kit.memory_limit = analyzer::explode_record_bytes + kit::window_bytes(5, 21);
  try {
    analyzer::explode_window(t, 2, 25, 8, 55, 2, 0x17, 0x17);
    FAIL() << "no fatal exit";
  } catch (const analyzer::FatalExit& fatal) {
    EXPECT_EQ(fatal.code, 1);
  }
  EXPECT_EQ(p.output, "\nMemory allocation error\n");
  // Both frames came before the failure. The larger, rows 3 to 7 and columns 30 to 50, is the 5 by
  // 21 the limit allows for; the window is 7 by 31.
  EXPECT_EQ(p.animation.size(), 2u);
}

}  // namespace
}  // namespace test
