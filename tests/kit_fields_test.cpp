// The field editor: typing under masks, the checks, the moving and editing keys, numeric fields, Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_platform.h"

namespace {

namespace keys = kit::keys;
using Keys = std::vector<kit::Key>;

// What a probe key (F9, bound as a hot key) saw: the cursor cell, its shape, the bells rung so far.
struct Probe {
  // Screen coordinates, not positions within the field or window.
  int row, col;
  bool insert;
  int bells;
  bool operator==(const Probe&) const = default;
};
// Lets a failed comparison print readable probes: {3,46,ins,1} in insert shape, {3,46,1}
// otherwise.
std::ostream& operator<<(std::ostream& os, const Probe& p) {
  return os << "{" << p.row << "," << p.col << (p.insert ? ",ins," : ",") << p.bells << "}";
}

// The platform is declared before the kit because the kit is built from it. Each test gets a fresh
// fixture, but a test that loops over cases has to clear the counters and close the windows
// itself.
struct KitFields : ::testing::Test {
  test::ScriptedPlatform platform;
  kit::Kit kit{platform};
  std::vector<Probe> probes;
  int checks = 0;
  std::vector<std::string> checked;

  void SetUp() override {
    kit::init_screen(kit);
    // The hot key runs while the form is reading keys, so F9 in a script samples the cursor at
    // that point without altering the field.
    kit::bind_hot_key(
        kit, keys::f9,
        [this] {
          probes.push_back({kit.screen.cursor_row, kit.screen.cursor_col,
                            kit.screen.cursor_shape == kit::CursorShape::insert, bells()});
        },
        0);
  }
  // Counts the BEL characters in the platform's output, including those that the prefix check
  // writes itself.
  int bells() const {
    return static_cast<int>(std::count(platform.output.begin(), platform.output.end(), '\a'));
  }
  // Keys are queued before the form runs, so a script has to hold a key that ends it, such as
  // Enter or Esc.
  void script(const Keys& ks) {
    for (kit::Key k : ks) platform.key(k);
  }
  // The prefix entry: one field of three digits, refused below 200 with a bell.
  int run_prefix(const Keys& ks, std::string& text) {
    // The border takes one cell, so the interior starts at row 3, column 30, and field column 16
    // lands on screen column 46.
    kit::open_window(kit, 2, 29, 4, 51, 2, 0x17, 0x17);
    kit::begin_fields(kit, 0x03, 0x07);
    kit::define_field(
        kit, 0, 16, text, "###", kit::Conversion::none, kit::StartMode::blank,
        [this](std::string_view t) {
          ++checks;
          checked.emplace_back(t);
          // Zero accepts the text; 1 refuses it and sends the cursor to the first position. The
          // copy into a string gives atoi the terminator that a string_view lacks. A blank field
          // converts to 0 and is refused as well.
          if (std::atoi(std::string(t).c_str()) >= 200) return 0;
          platform.write_stdout("\a");
          return 1;
        },
        0);
    script(ks);
    return kit::run_fields(kit);
  }
  // The Compute form: hours and minutes, two numeric positions each.
  int run_compute(const Keys& ks, std::string& hours, std::string& minutes) {
    kit::open_window(kit, 2, 2, 5, 16, 2, 0x17, 0x17);
    // The first attribute is for fields at rest, the second for the one being edited; run_prefix
    // passes the same two the other way round.
    kit::begin_fields(kit, 0x07, 0x03);
    kit::define_field(kit, 0, 9, hours, "##", kit::Conversion::numeric, kit::StartMode::keep, nullptr, 0);
    kit::define_field(kit, 1, 9, minutes, "##", kit::Conversion::numeric, kit::StartMode::keep, nullptr, 0);
    script(ks);
    return kit::run_fields(kit);
  }
};

// Turns each character into a key of the same code and puts the special keys after them.
Keys typed(std::string_view s, Keys then = {}) {
  Keys out(s.begin(), s.end());
  out.insert(out.end(), then.begin(), then.end());
  return out;
}

TEST_F(KitFields, PrefixFieldChecksOnLastPositionAndOnEnter) {
  struct Case {
    const char* name;
    Keys keys;
    int result;
    std::string text;
    std::vector<Probe> probes;  // field starts at screen row 3, column 46
    int checks;
  };
  // Filling the last position runs the check and Enter runs it again, so "200" with Enter counts
  // two. For "199" both runs ring and put the cursor back on column 46. With "12 " the check isn't
  // called at all: the cursor goes to the blank, 46 + 2 = 48, with no bell. An entirely blank
  // field does reach the check, which rings once.
  const Case cases[] = {
      {"199 rings as typed and again on Enter",
       typed("199", {keys::f9, keys::enter, keys::f9, keys::esc}),
       1,
       "   ",
       {{3, 46, false, 1}, {3, 46, false, 2}},
       2},
      {"200 goes back to the start, Enter accepts",
       typed("200", {keys::f9, keys::enter}),
       0,
       "200",
       {{3, 46, false, 0}},
       2},
      {"999 accepted", typed("999", {keys::enter}), 0, "999", {}, 2},
      {"Ctrl-Enter accepts too", typed("250", {keys::ctrl_enter}), 0, "250", {}, 2},
      {"empty field rings on Enter", {keys::enter, keys::f9, keys::esc}, 1, "   ", {{3, 46, false, 1}}, 1},
      {"a blank among digits sends the cursor there",
       typed("12 ", {keys::f9, keys::enter, keys::f9, keys::esc}),
       1,
       "   ",
       {{3, 48, false, 0}, {3, 48, false, 0}},
       0},
      {"other characters are ignored", typed("a2x0-0", {keys::enter}), 0, "200", {}, 2},
      {"Tab checks like Enter but does not end",
       typed("1", {keys::tab, keys::f9, keys::esc}),
       1,
       "   ",
       {{3, 47, false, 0}},
       0},
      {"Esc at once", {keys::esc}, 1, "   ", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives through all cases, so what the last one recorded is dropped; clearing the
    // output also sets bells() back to zero.
    probes.clear();
    checks = 0;
    platform.output.clear();
    // Text that no case should return: blanks after Esc show that the blank start mode replaced
    // it.
    std::string text = "xyz";
    EXPECT_EQ(run_prefix(c.keys, text), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(probes, c.probes);
    EXPECT_EQ(checks, c.checks);
    // A leftover key would mean that the form ended sooner than the script expects.
    EXPECT_EQ(platform.keys_left(), 0u);
    kit::close_all(kit);
  }
}

TEST_F(KitFields, CheckSeesTheFieldTextAndCanNameAPosition) {
  std::string text;
  kit::open_window(kit, 2, 29, 4, 51, 2, 0x17, 0x17);
  kit::begin_fields(kit, 0x03, 0x07);
  kit::define_field(
      kit, 0, 16, text, "###", kit::Conversion::none, kit::StartMode::blank,
      [&](std::string_view t) {
        checked.emplace_back(t);
        return t == "123" ? 2 : t == "153" ? 9 : 0;
      },
      0);
  script(typed("123", {keys::f9, '5', keys::enter, keys::f9, '4', keys::enter}));
  EXPECT_EQ(kit::run_fields(kit), 0);
  // 2 names the second position; beyond the field means the first.
  EXPECT_EQ(probes, (std::vector<Probe>{{3, 47, false, 0}, {3, 46, false, 0}}));
  // '5' replaces the second digit and '4' the first. Neither fills the last position, so each is
  // checked once, on Enter.
  EXPECT_EQ(checked, (std::vector<std::string>{"123", "153", "453"}));
  EXPECT_EQ(text, "453");
}

TEST_F(KitFields, EditingKeysWorkWithinTheField) {
  struct Case {
    const char* name;
    Keys keys;
    std::string text;
  };
  // The field has five positions and no check. In "123459" the 5 fills the last position, the
  // cursor wraps and 9 replaces the 1. In insert mode the same full field refuses the 9, since a
  // digit would be lost.
  const Case cases[] = {
      {"Home and Del", typed("123", {keys::home, keys::del}), "23   "},
      {"Backspace", typed("123", {keys::backspace}), "12   "},
      {"Backspace at the start does nothing", typed("1", {keys::home, keys::backspace}), "1    "},
      {"Left, Left, Del", typed("123", {keys::left, keys::left, keys::del}), "13   "},
      {"Ins inserts", typed("123", {keys::home, keys::ins, '9'}), "9123 "},
      {"Ins twice overwrites again", typed("123", {keys::home, keys::ins, keys::ins, '9'}), "923  "},
      {"insert never pushes a digit out", typed("12345", {keys::ins, '9'}), "12345"},
      {"the last position wraps to the first", typed("123459"), "92345"},
      {"End goes after the text", typed("12", {keys::home, keys::end, '3'}), "123  "},
      {"Right stops at the last position", typed("1234", {keys::right, keys::right, '9'}), "12349"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    kit::open_window(kit, 0, 0, 2, 20, 2, 0x17, 0x17);
    kit::begin_fields(kit, 0x03, 0x07);
    kit::define_field(kit, 0, 2, text, "XXXXX", kit::Conversion::none, kit::StartMode::blank, nullptr, 0);
    script(c.keys);
    platform.key(keys::enter);
    EXPECT_EQ(kit::run_fields(kit), 0);
    EXPECT_EQ(text, c.text);
    kit::close_all(kit);
  }
}

TEST_F(KitFields, CursorIsShownWhileEditingInItsInsertShapeAndPutBackAfter) {
  kit::hide_cursor(kit);
  std::string text;
  script({keys::f9, keys::ins, keys::f9, '2'});
  // Neither true nor false, so the test also fails if the idle routine never runs.
  int visible_during = -1;
  kit::set_idle(kit, [&] { visible_during = kit.screen.cursor_visible; });
  // The pause comes before Esc so that the idle routine runs while the form is still open.
  platform.pause(2).key(keys::esc);
  run_prefix({}, text);
  EXPECT_EQ(probes, (std::vector<Probe>{{3, 46, false, 0}, {3, 46, true, 0}}));
  EXPECT_EQ(visible_during, 1);
  // Both the hidden state and the normal shape return, although Esc came with insert mode on.
  EXPECT_FALSE(kit.screen.cursor_visible);
  EXPECT_EQ(kit.screen.cursor_shape, kit::CursorShape::normal);
}

TEST_F(KitFields, NumericFieldsRightAlignAndEnterDropsFromTheCursor) {
  struct Case {
    const char* name;
    Keys keys;
    int result;
    std::string hours, minutes;
  };
  // A 5 typed over " 0" makes "50"; Enter drops what stands from the cursor on and leaves " 5".
  // Down doesn't drop, so 2 gives "20". Enter at the first position keeps the text. Filling a
  // field moves on to the next, and from minutes round to hours, which is why "30" needs two more
  // Enters but a lone 3 needs one.
  const Case cases[] = {
      {"5 and Enter over 0 gives 5, not 50", typed("5", {keys::enter, keys::enter}), 0, " 5", " 0"},
      {"1 hour 30 minutes", typed("1", {keys::enter, '3', '0', keys::enter, keys::enter}), 0, " 1", "30"},
      {"minutes 3 then Enter completes", typed("1", {keys::enter, '3', keys::enter}), 0, " 1", " 3"},
      {"99 and 99, then Ctrl-Enter from hours", typed("9999", {keys::ctrl_enter}), 0, "99", "99"},
      {"Enter twice keeps the zeros", {keys::enter, keys::enter}, 0, " 0", " 0"},
      {"leading zero becomes a blank", typed("05", {keys::ctrl_enter}), 0, " 5", " 0"},
      {"Tab leaves a field right-aligned", typed("7 ", {keys::tab, keys::ctrl_enter}), 0, " 7", " 0"},
      {"Shift-Tab wraps back to minutes", typed("", {keys::shift_tab, '4', keys::enter}), 0, " 0", " 4"},
      {"Down and Up move too", typed("", {keys::down, '2', keys::up, '3', keys::ctrl_enter}), 0, " 3", "20"},
      {"Ctrl-End and Ctrl-Home", typed("", {keys::ctrl_end, '8', keys::ctrl_home, keys::ctrl_enter}), 0, " 0",
       "80"},
      {"Esc leaves the texts as given", typed("7", {keys::tab, '4', keys::shift_tab, keys::esc}), 1, "0",
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hours = "0", minutes = "0";
    EXPECT_EQ(run_compute(c.keys, hours, minutes), c.result);
    EXPECT_EQ(hours, c.hours);
    EXPECT_EQ(minutes, c.minutes);
    EXPECT_EQ(platform.keys_left(), 0u);
    kit::close_all(kit);
  }
}

TEST_F(KitFields, FieldsAreDrawnInTheirAttributes) {
  std::string hours = "0", minutes = "12";
  // Tells the window, a field at rest and the edited field apart in the map.
  const test::Legend legend = {{0x17, '.'}, {0x07, 'i'}, {0x03, 'E'}};
  const test::Area fields{3, 12, 4, 13};
  std::vector<std::string> seen;
  kit::bind_hot_key(
      kit, keys::f8,
      [&] {
        seen.push_back(test::screen_text(kit.screen, fields) + test::attr_map(kit.screen, legend, fields));
      },
      0);
  // F8 comes before the '1', so the first picture shows the form untouched; the '1' is then
  // discarded by Esc.
  run_compute({keys::f8, '1', keys::esc}, hours, minutes);
  seen.push_back(test::screen_text(kit.screen, fields) + test::attr_map(kit.screen, legend, fields));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], " 0\n12\nEE\nii\n");  // editing the hours
  EXPECT_EQ(seen[1], " 0\n12\nii\nii\n");  // Esc: redrawn as given, none being edited
}

TEST_F(KitFields, MonochromeKeepsTheEditedFieldApart) {
  kit.mono = true;
  std::string text;
  // Queued ahead, so run_prefix ends at once without a script and the field is left at rest.
  kit::push_key(kit, keys::esc);
  kit::hide_cursor(kit);
  kit::bind_hot_key(
      kit, keys::f8, [] {}, 0);
  run_prefix({}, text);
  EXPECT_EQ(kit.screen.at(3, 46).attr, 0x70);  // not being edited, shown reversed
  kit::close_all(kit);
  std::string h = "0", m = "0";
  std::vector<int> attrs;
  kit::bind_hot_key(
      kit, keys::f8,
      [&] {
        attrs = {kit.screen.at(3, 12).attr, kit.screen.at(4, 12).attr};
      },
      0);
  run_compute({keys::f8, keys::esc}, h, m);
  // Hours are being edited and minutes are not. The colours given to begin_fields don't matter
  // here: 0x07 at rest becomes 0x70, just as 0x03 did above.
  EXPECT_EQ(attrs, (std::vector<int>{0x07, 0x70}));
}

TEST_F(KitFields, HotKeyRoutineCanEndTheFormWithEsc) {
  std::string hours = "3", minutes = "0";
  kit::bind_hot_key(
      kit, keys::f2,
      [&] {
        // The routine takes away the window of the form that is still running; the pushed Esc then
        // ends that form, and the typed 5 is lost.
        kit::hide_window(kit);
        kit::push_key(kit, keys::esc);
      },
      0);
  EXPECT_EQ(run_compute(typed("5", {keys::f2}), hours, minutes), kit::err_escape);
  EXPECT_EQ(hours, "3");
  EXPECT_EQ(kit::active_window(kit), 0);
}

TEST_F(KitFields, DefineRefusesAFieldOutsideTheInterior) {
  std::string text;
  kit::open_window(kit, 2, 29, 4, 51, 2, 0x17, 0x17);  // interior 1 row of 21
  kit::begin_fields(kit, 0x03, 0x07);
  // Columns 19 to 21 are needed, but the interior ends at 20.
  EXPECT_EQ(
      kit::define_field(kit, 0, 19, text, "###", kit::Conversion::none, kit::StartMode::blank, nullptr, 0),
      kit::err_coordinates);
  // The single interior row is row 0.
  EXPECT_EQ(kit::define_field(kit, 1, 0, text, "#", kit::Conversion::none, kit::StartMode::blank, nullptr, 0),
            kit::err_coordinates);
  // Refused fields aren't added, so the form returns at once instead of waiting for a key.
  EXPECT_EQ(kit::run_fields(kit), kit::err_not_found);  // no field to run
}

}  // namespace
