// What the programs say about the tariff's rules, made from the rules themselves: a message never
// names an area code, a period or a limit the tables do not hold.
#pragma once

#include <string>

namespace tariff {

// The area codes in the order they are searched, `last_word` before the last: "708, 312 and 815";
// without a last word, commas alone: "708, 312, 815".
std::string area_codes_text(const char* last_word = "and");
// The area codes in the order of the configuration's database lines: "312, 708 and 815".
std::string file_order_area_codes_text();
// An area code as it was typed: its three digits, 000 and 012 included.
std::string area_code_text(int area_code);
// "area code 212 is not one of 708, 312 and 815".
std::string unknown_area_message(int area_code);

// The periods' names in their order, as area_codes_text lists: "$$$, $$ or $", "$$$, $$, $".
std::string period_names_text(const char* last_word);

// What a call length must be: "a whole number from 1 to 6039".
std::string minutes_rule_text();

}  // namespace tariff
