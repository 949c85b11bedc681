// Amounts as the rows of --rate show them, and their sums to the cent.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace query {

// An amount as the rows show it, with its value in whole cents for the total where the text is
// an ordinary one ("-12.34"); "inf", "nan" and amounts of absurd rates count by their value.
struct Amount {
  std::array<char, 23> text{};
  std::uint8_t length = 0;
  bool in_cents = false;
  std::int64_t cents = 0;
  float value = 0;
};

Amount make_amount(float dollars);

// "-12.34" for -1234.
std::string cents_text(std::int64_t cents);

// A sum of amounts as shown, to the cent; amounts that are no ordinary text, or a sum beyond an
// int64 of cents, go on in floating point.
class AmountSum {
 public:
  void add(const Amount& a);
  std::string text() const;

 private:
  std::int64_t cents_ = 0;
  double other_ = 0;  // amounts not counted in cents
  bool has_other_ = false;
};

}  // namespace query
