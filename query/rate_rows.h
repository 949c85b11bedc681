// The rules of a --rate row of number,minutes[,period]: what a line of the input is (a header, a
// call), how its number is found in the databases, its minutes and period read, and what the row
// written holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/csv.h"
#include "query/amounts.h"
#include "query/rate_book.h"
#include "query/rate_columns.h"

namespace query {

class RowRater {
 public:
  explicit RowRater(std::shared_ptr<RateBook> book);

  // The row of one line of the input that is not blank, without its line end (LF or CR LF) and a
  // byte-order mark before it.
  void line(std::string_view text, std::string& out);
  // The row of a line too long to be read.
  void too_long(std::string& out, std::string_view message);
  // The row of sums: the minutes, each period's amounts, and the count of rows not rated.
  void total(std::string& out) const;

  std::uint64_t unrated() const { return unrated_; }

 private:
  void echo(RateRow& row, std::string_view line);
  const Found* find(RateRow& row);
  static void found(RateRow& row, std::string_view columns);
  void error(RateRow& row, std::string_view message);

  std::shared_ptr<RateBook> book_;
  common::CsvLine fields_;
  std::string number_error_;

  std::uint64_t unrated_ = 0;
  std::int64_t minutes_sum_ = 0;
  std::array<AmountSum, tariff::period_count> sums_{};
};

}  // namespace query
