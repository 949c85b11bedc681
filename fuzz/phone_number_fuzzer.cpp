// Fuzzes the telephone number reader: any bytes as a number, checked against what a number read
// must be and against the number written again in the plainest forms.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "query/phone_number.h"

namespace {

using fuzz::check;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<query::PhoneNumber> n = query::parse_phone_number(text, error);
  if (!n) {
    check(!error.empty(), "a number refused without a reason");
    return 0;
  }
  check(n->prefix.size() == 3 && is_digit(n->prefix[0]) && is_digit(n->prefix[1]) && is_digit(n->prefix[2]),
        "a prefix that is not three digits");
  check(n->prefix >= "200", "a prefix below 200");
  check(!n->area_code || (*n->area_code >= 0 && *n->area_code <= 999),
        "an area code that is not three digits");

  // Only digits, blanks, separators, parentheses and a plus make a number, and its digits are the
  // country code (when any), the area code, the prefix and the line, in that order.
  std::string digits;
  for (const char c : text) {
    check(is_digit(c) || c == ' ' || c == '\t' || c == '-' || c == '.' || c == '(' || c == ')' || c == '+',
          "a number with a character no number has");
    if (is_digit(c)) digits += c;
  }
  if (!n->area_code) {
    check(digits == n->prefix, "a bare prefix that is not the digits");
  } else {
    char head[8];
    std::snprintf(head, sizeof head, "%03d", *n->area_code);
    const std::string area_prefix = head + n->prefix;
    const bool plain = digits.size() == 6 || digits.size() == 10;
    const bool with_country = (digits.size() == 7 || digits.size() == 11) && digits[0] == '1';
    check(plain || with_country, "a number of a length no form has");
    check(digits.compare(with_country ? 1 : 0, 6, area_prefix) == 0, "the area code and prefix out of place");
  }

  // The number written again reads the same.
  const std::string area = n->area_code ? std::to_string(1000 + *n->area_code).substr(1) : "";
  for (const std::string& again :
       n->area_code ? std::initializer_list<std::string>{area + "-" + n->prefix,
                                                         "(" + area + ") " + n->prefix + "-0000",
                                                         "+1 " + area + n->prefix + "0000"}
                    : std::initializer_list<std::string>{n->prefix}) {
    std::string again_error;
    const std::optional<query::PhoneNumber> m = query::parse_phone_number(again, again_error);
    check(m && m->area_code == n->area_code && m->prefix == n->prefix,
          "a number written again reads otherwise");
  }
  return 0;
}
