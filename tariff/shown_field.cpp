// A field of a database record shown to a user.
#include "tariff/shown_field.h"

#include "common/cp437.h"

namespace tariff {

std::string field_text(std::string_view field) {
  field = field.substr(0, field.find('\0'));
  const std::size_t end = field.find_last_not_of(" \t\n\r\v\f");
  return common::cp437_to_utf8(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace tariff
