// The texts of the kit's error codes.
#include "kit/error.h"

#include "kit/kit.h"

namespace kit {

// Maps an error code to a fixed text held in a string literal, so the returned view never expires;
// a code without a case, such as 7, gives "Unknown error".
std::string_view error_text(int code) {
  switch (code) {
    case err_none:
      return "No error";
    case err_escape:
      return "Escape key was pressed";
    case err_memory:
      return "Memory allocation error";
    case err_not_found:
      return "Record not found";
    case err_stack_empty:
      return "Window stack empty";
    case err_coordinates:
      return "Invalid coordinates";
    case err_option:
      return "Screen option not available";
    case err_too_long:
      return "String is too long";
    case err_box_type:
      return "Invalid box type";
    default:
      return "Unknown error";
  }
}

// Call it before another kit operation overwrites kit.error.
std::string_view error_text(const Kit& kit) {
  return error_text(kit.error);
}

}  // namespace kit
