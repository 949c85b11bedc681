// Telephone numbers as people write them: a bare prefix, an area code and prefix, or a whole
// number with its line, in the usual groupings, with or without the country code 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace query {

struct PhoneNumber {
  std::optional<int> area_code;  // nothing for a bare prefix: every area code is searched
  std::string prefix;            // three digits, 200 or more
};

// What is expected, said in every message about a number that cannot be read.
constexpr std::string_view number_forms =
    "a prefix (344), an area code and prefix (312-344) or a telephone number "
    "(312-344-1234, (312) 344-1234, 312.344.1234, 3123441234, 1-312-344-1234, +1 312 344 1234)";

// Reads `text`, blanks around it ignored. The digits come in groups apart by blanks, or by one
// '-' or '.' with blanks around it or not; the area code may stand in parentheses, and a number
// may begin with the country code, "1" or "+1". The groups must break the digits only behind the
// area code and behind the prefix: 3 digits are a prefix, 6 an area code and prefix, 10 a whole
// number (11 with the country code). Nothing, with the reason in `error` (it quotes nothing of
// `text`), when it is no such number or its prefix lies below 200.
std::optional<PhoneNumber> parse_phone_number(std::string_view text, std::string& error);

}  // namespace query
