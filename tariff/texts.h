// What the programs say about the tariff's rules, made from the rules themselves: a message never
// names an area code, a period or a limit the tables do not hold.
#pragma once

#include <string>

namespace tariff {

// The area codes in the order they are searched: "708, 312 and 815".
std::string area_codes_text();
// "area code 212 is not one of 708, 312 and 815".
std::string unknown_area_message(int area_code);

// The periods' names in their order, with `last_word` before the last: "$$$, $$ or $".
std::string period_names_text(const char* last_word);

// What a call length must be: "a whole number from 1 to 6039".
std::string minutes_rule_text();

}  // namespace tariff
