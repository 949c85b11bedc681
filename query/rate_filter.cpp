// Rating a list of calls: the input cut into lines, each rated on its own.
#include "query/rate_filter.h"

#include <cstring>

#include "query/rate_book.h"
#include "query/rate_rows.h"

namespace query {

std::shared_ptr<RateBook> make_rate_book(const tariff::Configuration& config) {
  return std::make_shared<RateBook>(config);
}

struct RateFilter::State {
  State(std::shared_ptr<RateBook> book, bool with_total) : rows(std::move(book)), total(with_total) {}

  RowRater rows;
  bool total;
  std::string carry;      // a line not yet ended
  bool skipping = false;  // in a line too long, up to its end
};

RateFilter::RateFilter(const tariff::Configuration& config, bool total)
    : RateFilter(make_rate_book(config), total) {}

RateFilter::RateFilter(std::shared_ptr<RateBook> book, bool total)
    : state_(std::make_unique<State>(std::move(book), total)) {}

RateFilter::~RateFilter() = default;

void RateFilter::feed(std::string_view bytes, std::string& out) {
  State& s = *state_;
  while (!bytes.empty()) {
    const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t length =
        nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes.data()) : bytes.size();
    const std::string_view piece = bytes.substr(0, length);
    bytes.remove_prefix(nl ? length + 1 : length);
    if (s.skipping) {
      s.skipping = !nl;
      continue;
    }
    if (s.carry.size() + piece.size() > longest_rate_line) {
      s.rows.too_long(out, "the line is longer than " + std::to_string(longest_rate_line) + " bytes");
      s.carry.clear();
      s.skipping = !nl;
      continue;
    }
    if (!nl) {
      s.carry += piece;
      continue;
    }
    if (s.carry.empty()) {
      s.rows.line(piece, out);
    } else {
      s.carry += piece;
      s.rows.line(s.carry, out);
      s.carry.clear();
    }
  }
}

void RateFilter::finish(std::string& out) {
  State& s = *state_;
  if (!s.carry.empty()) s.rows.line(s.carry, out);
  s.carry.clear();
  s.skipping = false;
  if (s.total) s.rows.total(out);
}

std::uint64_t RateFilter::unrated_rows() const {
  return state_->rows.unrated();
}

}  // namespace query
