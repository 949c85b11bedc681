// Amounts of money as --rate writes and sums them: the text tarivon shows, and a sum in whole cents
// of the texts shown (not of the unrounded costs), in floating point only where cents cannot hold it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace query {

// An amount as the rows show it, with its value in whole cents for the total where the text is
// an ordinary one ("-12.34"); "inf", "nan" and amounts of absurd rates count by their value.
struct Amount {
  std::array<char, 23> text{};
  std::uint8_t length = 0;  // 0: too long to keep, made again where it is needed
  bool in_cents = false;
  std::int64_t cents = 0;
  float value = 0;

  void append_to(std::string& out) const {
    if (length > 0)
      out.append(text.data(), length);
    else
      append_made_again(out);
  }
  void append_made_again(std::string& out) const;
};

Amount make_amount(float dollars);

// The sum of the amounts of one column.
class AmountSum {
 public:
  void add(const Amount& a);
  std::string text() const;

 private:
  std::int64_t cents_ = 0;
  double other_ = 0;  // amounts not counted in cents
  bool has_other_ = false;
};

// "-12.34" for -1234.
std::string cents_text(std::int64_t cents);

}  // namespace query
