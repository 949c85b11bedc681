// What the programs say about the tariff's rules.
#include "tariff/texts.h"

#include <span>
#include <string_view>

#include "tariff/area_codes.h"
#include "tariff/periods.h"
#include "tariff/pricing.h"

namespace tariff {

namespace {

// "a, b and c": the items apart by commas, `last_word` (when there is one) before the last.
template <class T, class Text>
std::string listed(std::span<const T> items, const char* last_word, Text text) {
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // Three items with "and": k = 1 adds ", " and k = 2, the last, adds " and " without a comma. A
    // single item gets no separator, and an empty span gives an empty string.
    if (k > 0)
      out += k + 1 == items.size() && last_word != nullptr ? std::string(" ") + last_word + " " : ", ";
    out += text(items[k]);
  }
  return out;
}

}  // namespace

std::string area_codes_text(const char* last_word) {
  // search_order holds positions in area_codes, not codes, so each one is looked up there before
  // it becomes text.
  return listed(std::span<const std::size_t>(search_order), last_word,
                [](std::size_t i) { return std::to_string(area_codes[i]); });
}

std::string file_order_area_codes_text() {
  return listed(std::span<const int>(area_codes), "and", [](int code) { return std::to_string(code); });
}

std::string area_code_text(int area_code) {
  std::string text = std::to_string(area_code);
  // to_string drops leading zeros: 12 gets one '0' back and reads "012". The test keeps the
  // unsigned 3 - size() from wrapping round for a number of four digits or more.
  if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
  return text;
}

std::string unknown_area_message(int area_code) {
  return "area code " + area_code_text(area_code) + " is not one of " + area_codes_text();
}

std::string period_names_text(const char* last_word) {
  return listed(std::span<const std::string_view>(period_names), last_word,
                [](std::string_view name) { return std::string(name); });
}

std::string minutes_rule_text() {
  return "a whole number from 1 to " + std::to_string(longest_call);
}

}  // namespace tariff
