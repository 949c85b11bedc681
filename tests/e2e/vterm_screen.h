// A terminal emulator (libvterm) fed with a program's output: cells, colours, cursor, alternate screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct VTerm;

namespace test {

// A colour as the program chose it: the terminal's default, a palette index (0-255) or RGB.
struct Colour {
  enum Kind : std::uint8_t { default_colour, indexed, rgb } kind = default_colour;
  std::uint8_t index = 0;
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Colour&) const = default;
};

struct CellView {
  char32_t ch = U' ';  // the first code point; a blank for an empty cell
  std::string text;    // the cell's code points as UTF-8
  Colour fg, bg;
  bool bold = false, blink = false, reverse = false, underline = false;
};

enum class CursorShape { unknown, block, underline, bar };

class VtermScreen {
 public:
  VtermScreen(int rows, int cols);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // Reads the bytes as UTF-8 (the default), or as a terminal of 8-bit characters does.
  void set_utf8(bool utf8);
  void resize(int rows, int cols);
  // What the emulator would answer to the program (device attributes, cursor reports); taken once.
  std::string take_replies();

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  CellView cell(int row, int col) const;
  char32_t char_at(int row, int col) const { return cell(row, col).ch; }
  std::string row_text(int row) const;  // UTF-8, trailing blanks kept
  std::string text() const;             // every row, each ended by '\n'

  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool cursor_blink() const { return cursor_blink_; }
  CursorShape cursor_shape() const { return cursor_shape_; }
  bool alt_screen() const { return alt_screen_; }
  int bells() const { return bells_; }

 private:
  static int on_settermprop(int prop, void* val, void* user);
  static int on_bell(void* user);
  static void on_output(const char* s, std::size_t len, void* user);

  VTerm* vt_ = nullptr;
  int rows_, cols_;
  bool cursor_visible_ = true;
  bool cursor_blink_ = false;
  CursorShape cursor_shape_ = CursorShape::unknown;
  bool alt_screen_ = false;
  int bells_ = 0;
  std::string replies_;
};

}  // namespace test
