// The fields of a database record as a user sees them.
#include "tariff/shown_field.h"

#include <array>
#include <cstring>

#include "common/ascii.h"
#include "common/cp437.h"

namespace tariff {

namespace {

// Cuts a record's fixed-width fields down to their visible text. The views point into the record
// itself, so it must outlive them; shown_record makes strings that stand on their own.
template <std::size_t N>
std::string_view trimmed_field(const std::array<char, N>& field) {
  // strnlen stops at N, so a full field without a NUL is not read past its end.
  return common::ascii::trim_right(std::string_view(field.data(), strnlen(field.data(), N)),
                                   common::ascii::white_space);
}

}  // namespace

std::string_view locality_text(const common::PrefixRecord& record) {
  return trimmed_field(record.locale);
}

std::string_view prefix_text(const common::PrefixRecord& record) {
  return trimmed_field(record.prefix);
}

std::string_view band_text(const common::PrefixRecord& record) {
  // Where char is signed, a byte from 0x80 would compare below 0x20 and its band would vanish.
  const auto c = static_cast<unsigned char>(record.band[0]);
  return c < 0x20 ? std::string_view() : std::string_view(record.band.data(), 1);
}

ShownRecord shown_record(const common::PrefixRecord& record) {
  return {common::cp437_to_utf8(prefix_text(record)), common::cp437_to_utf8(locality_text(record)),
          common::cp437_to_utf8(band_text(record))};
}

}  // namespace tariff
