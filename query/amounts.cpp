// Amounts of money as --rate writes and sums them.
#include "query/amounts.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "query/report.h"

namespace query {

void Amount::append_made_again(std::string& out) const {
  out += amount_text(value);
}

Amount make_amount(float dollars) {
  Amount a;
  const std::string text = amount_text(dollars);
  a.value = dollars;
  a.length = static_cast<std::uint8_t>(std::min(text.size(), a.text.size()));
  std::memcpy(a.text.data(), text.data(), a.length);
  if (text.size() > a.text.size()) a.length = 0;
  const std::string_view t(text);
  const bool negative = t.starts_with('-');
  const std::string_view digits = t.substr(negative ? 1 : 0);
  const std::size_t point = digits.find('.');
  // Up to 15 digits; a sum that would leave an int64 goes on in floating point.
  if (point != std::string_view::npos && point >= 1 && point + 3 == digits.size() && digits.size() <= 16) {
    std::int64_t cents = 0;
    bool ok = true;
    for (const char c : digits) {
      if (c == '.') continue;
      ok = ok && c >= '0' && c <= '9';
      cents = cents * 10 + (c - '0');
    }
    if (ok) {
      a.in_cents = true;
      a.cents = negative ? -cents : cents;
    }
  }
  return a;
}

void AmountSum::add(const Amount& a) {
  std::int64_t sum = 0;
  if (a.in_cents && !__builtin_add_overflow(cents_, a.cents, &sum)) {
    cents_ = sum;
  } else if (a.in_cents) {
    // A sum beyond an int64 of cents goes on in floating point, as absurd amounts do.
    other_ += static_cast<double>(cents_) / 100.0 + static_cast<double>(a.value);
    cents_ = 0;
    has_other_ = true;
  } else {
    other_ += static_cast<double>(a.value);
    has_other_ = true;
  }
}

std::string AmountSum::text() const {
  if (has_other_) return amount_text(static_cast<float>(other_ + static_cast<double>(cents_) / 100.0));
  return cents_text(cents_);
}

std::string cents_text(std::int64_t cents) {
  std::string text = cents < 0 ? "-" : "";
  const std::uint64_t c =
      cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  text += std::to_string(c / 100);
  text += '.';
  text += static_cast<char>('0' + c / 10 % 10);
  text += static_cast<char>('0' + c % 10);
  return text;
}

}  // namespace query
