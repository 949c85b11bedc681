// Rows of call records: a row's number looked up, its length and period read, and its cost in the
// period of its start or, with --split, minute by minute.
#include "common/ascii.h"
#include "common/shown_text.h"
#include "query/call_length.h"
#include "query/call_rows.h"
#include "query/phone_number.h"
#include "query/rate_book.h"
#include "tariff/pricing.h"
#include "tariff/texts.h"

namespace query {

namespace {

namespace ascii = common::ascii;

std::string_view name_of(int period) {
  return tariff::period_names[static_cast<std::size_t>(period)];
}

}  // namespace

// The record of the row's number; nothing, with the error, when there is none.
const Found* CallRows::find(Result& r) {
  const std::optional<PhoneNumber> number = parse_phone_number(field((*layout_)[Role::number]), scratch_);
  if (!number) {
    r.error = "number: " + scratch_;
    return nullptr;
  }
  r.area_code = number->area_code;
  std::string message;
  const Found* f = book_.find(*number, scratch_, message);
  if (!f) {
    r.found = scratch_;
    r.error = std::move(message);
    return nullptr;
  }
  r.found = f->columns;
  r.record = f;
  r.area_code = f->area_code;
  return f;
}

// True, with the row rated at no cost and the reason in its error, for a call record whose
// disposition says the call was never answered: it is not billed.
bool CallRows::unanswered(Result& r) {
  if (!layout_->disposition) return false;
  const std::string_view disposition = ascii::trim(field(layout_->disposition));
  if (disposition == "ANSWERED") return false;
  r.minutes = 0;
  r.cost = &nothing_;
  r.rated = true;
  r.error =
      disposition.empty() ? std::string("not answered") : "not answered: " + common::shown_text(disposition);
  return true;
}

// The minutes billed, from the minutes column or the seconds; nothing, with the error, when the
// field cannot be read.
std::optional<int> CallRows::billed_length(Result& r) {
  const ColumnLayout& layout = *layout_;
  if (layout[Role::minutes]) {
    const std::optional<int> minutes = tariff::parse_minutes(ascii::trim(field(layout[Role::minutes])));
    if (!minutes) r.error = "minutes: expected " + tariff::minutes_rule_text();
    return minutes;
  }
  const std::optional<int> seconds = parse_seconds(field(layout[Role::seconds]));
  if (!seconds) {
    r.error = "seconds: expected a whole number from 0 to " + std::to_string(longest_call_seconds) + " (" +
              std::to_string(tariff::longest_call) + " minutes)";
    return std::nullopt;
  }
  return billed_minutes(*seconds);
}

// The period of the call, from the period column or the week at its start (kept in `r`); nothing,
// with the error, when the field cannot be read.
std::optional<int> CallRows::period_of(Result& r) {
  const ColumnLayout& layout = *layout_;
  if (layout[Role::period]) {
    const std::optional<std::size_t> p = tariff::period_index(ascii::trim(field(layout[Role::period])));
    if (!p) {
      r.error = "period: expected " + tariff::period_names_text("or");
      return std::nullopt;
    }
    return static_cast<int>(*p);
  }
  r.start = parse_start(start_field(), zone_, r.error);
  if (!r.start) return std::nullopt;
  return week_->on(r.start->day, r.start->minute);
}

void CallRows::rate(Result& r) {
  const Found* f = find(r);
  if (!f || unanswered(r)) return;
  const std::optional<int> minutes = billed_length(r);
  if (!minutes) return;
  r.minutes = *minutes;
  const std::optional<int> period = period_of(r);
  if (!period) return;
  r.period = name_of(*period);
  if (!f->band) {
    r.error = no_rates_message(*f);
    return;
  }
  price(r, *f, *minutes, r.start ? &*r.start : nullptr, *period);
}

void CallRows::price(Result& r, const Found& f, int minutes, const WallMinute* start, int period) {
  r.rated = true;
  if (minutes == 0) {
    r.cost = &nothing_;
    return;
  }
  if (!options_.split || !start) {
    r.cost = &book_.costs_of(*f.band, minutes).amount[static_cast<std::size_t>(period)];
    return;
  }
  // Each minute in the period in force when it begins: the first minute's rate once, in the
  // period of the start, then an additional minute's rate per minute. Summed in double and
  // rounded to float once, as a call in one period is.
  const auto band = static_cast<std::size_t>(*f.band);
  double cents = static_cast<double>(book_.rates.first_minute[static_cast<std::size_t>(period)][band]);
  unsigned used = 1u << period;
  split_periods_ = r.period;
  std::int64_t day = start->day;
  int minute = start->minute;
  for (int k = 1; k < minutes; ++k) {
    if (++minute == tariff::minutes_per_day) {
      minute = 0;
      ++day;
    }
    const int p = week_->on(day, minute);
    cents += static_cast<double>(book_.rates.additional_minute[static_cast<std::size_t>(p)][band]);
    if (!(used & (1u << p))) {
      used |= 1u << p;
      split_periods_.append("+").append(name_of(p));
    }
  }
  split_cost_ = make_amount(static_cast<float>(cents / 100.0));
  r.cost = &split_cost_;
  r.period = split_periods_;
}

}  // namespace query
