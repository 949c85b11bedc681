// The window kit: its state and every operation the programs call. Procedures over one Kit struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/error.h"
#include "kit/keys.h"
#include "kit/platform.h"
#include "kit/screen.h"

namespace kit {

// Handed out counting up from 1; after 65535 the count starts again at 1, passing over the
// handles of windows still held, so a handle names one window for as long as it exists. 0 is none.
using Handle = std::uint16_t;

namespace detail {  // the kit's own: programs never see inside them
struct Window;      // window.h
struct FieldGroup;  // fields.h
}  // namespace detail

struct HotKey {
  Key key = 0;
  std::function<void()> routine;
  Key substitute = 0;
};

// Everything the kit holds. A test builds a fresh one over a scripted platform.
struct Kit {
  explicit Kit(Platform& p);
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Platform& platform;
  Screen screen;          // what the user sees: the background with the shown windows over it
  Screen background;      // the screen without any window: what direct screen writes draw on
  bool mono = false;      // monochrome attribute mapping
  bool cga_snow = false;  // CGA snow avoidance (no visible effect off a CGA)
  int error = err_none;   // the code of the last operation

  // What the kit may hold, in bytes of window images, saved screens, hot keys and
  // callers' reservations. A test lowers it to drive the out-of-memory paths.
  std::size_t memory_limit = std::numeric_limits<std::size_t>::max();
  std::size_t memory_used = 0;

  std::vector<std::unique_ptr<detail::Window>> windows;  // bottom first; the last shown one is active
  Handle next_handle = 1;                                // the first handle the next open tries

  std::deque<Key> queue;  // keys pushed by the program, read before the keyboard
  std::function<void()> idle;
  // What of the clock the idle routine read when it last ran, so that a wait sleeps until what it
  // shows can next change: a routine that reads the time of day runs when the second changes, one
  // that reads the tick count or nothing of the clock once a tick.
  enum class IdleClock { none, seconds, ticks };
  bool in_idle = false;
  IdleClock idle_clock = IdleClock::none;
  std::vector<HotKey> hot_keys;
  std::unique_ptr<detail::FieldGroup> fields;  // the group being defined or run, on the active window
};

// ---- memory accounting -------------------------------------------------------------------
bool reserve(Kit& kit, std::size_t bytes);  // false and err_memory when over the limit
void release(Kit& kit, std::size_t bytes);

// What each holding costs against memory_limit, so that a test can set a limit exactly.
constexpr std::size_t window_record_bytes = 64;
constexpr std::size_t window_bytes(int rows, int cols) {  // a window of rows x cols cells, border included
  return window_record_bytes + static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) * 2;
}
constexpr std::size_t saved_screen_bytes = Screen::rows * Screen::cols * 2 + 1;
constexpr std::size_t hot_key_bytes = 32;

std::string_view error_text(const Kit& kit);  // the text of the last error code

// ---- screen ------------------------------------------------------------------------------
// The options of set_screen_option.
constexpr int option_cga_snow = 1;    // CGA snow avoidance: err_option, no display here is a CGA
constexpr int option_monochrome = 3;  // the monochrome attribute mapping

void init_screen(Kit& kit);                                // first call: startup screen, monochrome detection
int set_screen_option(Kit& kit, int option);               // option_cga_snow or option_monochrome
std::uint8_t map_attr(const Kit& kit, std::uint8_t attr);  // the monochrome mapping when on
std::uint8_t mono_attr(std::uint8_t attr);                 // the mapping itself

struct SavedScreen {
  std::vector<Cell> cells;
  std::size_t bytes = 0;  // what it holds against the memory limit
};
std::unique_ptr<SavedScreen> save_screen(Kit& kit);                 // nullptr when memory runs out
void restore_screen(Kit& kit, std::unique_ptr<SavedScreen> saved);  // writes it back, releases it
std::uint8_t attr_under_cursor(const Kit& kit);
void clear_screen(Kit& kit, std::uint8_t attr);  // cursor to (0,0)
void fill_rect(Kit& kit, int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
void print_at(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text);
void place_cursor(Kit& kit, int row, int col);
void hide_cursor(Kit& kit);
void show_cursor(Kit& kit);
void set_cursor_shape(Kit& kit, CursorShape shape);
void present(Kit& kit);        // hand the screen to the platform
void present_frame(Kit& kit);  // the same, then the platform's pause between animation frames

// ---- windows -----------------------------------------------------------------------------
// Border styles, by their characters in CP437 (top-left, edge, top-right; vertical edge).
constexpr int box_none = 0;               // no border: the whole rectangle is interior
constexpr int box_single = 1;             // ┌─┐ │
constexpr int box_double_vertical = 2;    // ╓─╖ ║  single horizontal, double vertical lines
constexpr int box_double = 3;             // ╔═╗ ║
constexpr int box_double_horizontal = 4;  // ╒═╕ │  double horizontal, single vertical lines
constexpr int box_solid = 5;              // ███ █

constexpr int title_left = 0;
constexpr int title_right = 1;
constexpr int title_centre = 2;

Handle open_window(Kit& kit, int top, int left, int bottom, int right, int style, std::uint8_t border_attr,
                   std::uint8_t window_attr);  // 0 and the error code when it cannot
int close_window(Kit& kit);                    // the active window
int close_all(Kit& kit);                       // every shown window, uppermost first
int activate(Kit& kit, Handle h);              // a shown window to the top; 3 for an unknown or hidden one
Handle active_window(const Kit& kit);
int hide_window(Kit& kit);                     // the active window; its image is kept
int show_window(Kit& kit, Handle h);           // back on top with the image it had
int slide_window(Kit& kit, int row, int col);  // the active window's new top-left corner
Handle window_at(Kit& kit, int row, int col);  // uppermost shown window covering the cell, or 0
int set_title(Kit& kit, std::string_view text, int placement, std::uint8_t attr);
int add_shadow(Kit& kit, std::uint8_t attr);
int clear_window(Kit& kit, std::uint8_t attr);  // interior blanks, window cursor to (0,0)
int clear_to_eol(Kit& kit);                     // from the window cursor, in the text attribute
int set_window_cursor(Kit& kit, int row, int col);
int print_window(Kit& kit, int row, int col, std::uint8_t attr, std::string_view text);  // cut at border
int print_centred(Kit& kit, int row, std::uint8_t attr, std::string_view text);  // not written if too long
int write_window(Kit& kit, std::string_view text);  // at the window cursor: line feed, wrap, scroll
int window_printf(Kit& kit, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- keys --------------------------------------------------------------------------------
void push_key(Kit& kit, Key key);
void set_idle(Kit& kit, std::function<void()> routine);
int bind_hot_key(Kit& kit, Key key, std::function<void()> routine, Key substitute);
Key read_key(Kit& kit);  // queue first, idle routine while waiting, hot keys run and discarded
// Discards typed-ahead keys, then waits up to `ticks`: the key's character code, or -1.
int wait_key_timed(Kit& kit, Ticks ticks);

// ---- field groups ------------------------------------------------------------------------
enum class Conversion { none, numeric };  // numeric is the conversion code '9'
enum class StartMode { blank, keep };     // "new": the buffer set to blanks; "keep": its text
using FieldCheck = std::function<int(std::string_view text)>;  // 0 accepts, n sends the cursor to n

// The group belongs to the active window. Masks: '#' a digit, '9' a digit or sign, 'A' a letter, any
// other character anything; a blank is taken in every position. `text` is held by reference until
// run_fields returns.
int begin_fields(Kit& kit, std::uint8_t idle_attr, std::uint8_t edit_attr);
int define_field(Kit& kit, int row, int col, std::string& text, std::string_view mask, Conversion conversion,
                 StartMode mode, FieldCheck check, int help);
int run_fields(Kit& kit);  // 0 completed (texts copied back), 1 Esc (texts unchanged)

// ---- time and sound ----------------------------------------------------------------------
// The forms of date_string and time_string; any other gives "" and err_option.
constexpr int date_long = 0;      // "March 5, 1990"
constexpr int date_numeric = 1;   // "03/05/1990"
constexpr int time_hh_mm = 0;     // "13:05"
constexpr int time_hh_mm_ss = 1;  // "13:05:09"

std::string date_string(Kit& kit, int form);
std::string time_string(Kit& kit, int form);
Ticks tick_count(Kit& kit);
void tone(Kit& kit, unsigned divisor, Ticks duration);  // returns when the tick count reaches now + duration

}  // namespace kit
