// The results of a lookup as a plain table or as JSON.
#include "query/report.h"

#include <cmath>
#include <cstdio>

#include "tariff/periods.h"

namespace query {

namespace {

constexpr int minutes_width = 5;
constexpr int amount_width = 10;

std::string padded_left(std::string text, int width) {
  if (text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// JSON has no infinity: an amount too large for a float (absurd rates) is null as well.
std::string json_amount(const std::optional<tariff::call_cost>& cost, int period) {
  if (!cost || !std::isfinite((*cost)[static_cast<std::size_t>(period)])) return "null";
  return amount_text((*cost)[static_cast<std::size_t>(period)]);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
      out += esc;
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

std::string amount_text(float dollars) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(dollars));
  return text;
}

void write_table(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results) {
  std::string text;
  for (const AreaResult& r : results) {
    if (&r != &results.front()) text += "\n";
    text += "A.C. " + r.area_code + "   Prefix: " + std::string(prefix) + "   Band: " + r.band +
            "   City: " + r.locality + "\n";
    if (!r.costs.front().cost) {
      text += "  no rates\n";
      continue;
    }
    text += padded_left("MIN.", minutes_width);
    for (const std::string_view name : tariff::period_names)
      text += padded_left(std::string(name), amount_width);
    text += "\n";
    for (const CostRow& row : r.costs) {
      text += padded_left(std::to_string(row.minutes), minutes_width);
      for (const float amount : *row.cost) text += padded_left("$" + amount_text(amount), amount_width);
      text += "\n";
    }
  }
  out << text;
}

void write_json(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results) {
  std::string text = "{\n  \"prefix\": ";
  append_json_string(text, prefix);
  text += ",\n  \"results\": [";
  for (const AreaResult& r : results) {
    text += &r == &results.front() ? "\n" : ",\n";
    text += "    {\n      \"area_code\": ";
    append_json_string(text, r.area_code);
    text += ",\n      \"band\": ";
    append_json_string(text, r.band);
    text += ",\n      \"locality\": ";
    append_json_string(text, r.locality);
    text += ",\n      \"costs\": [";
    for (const CostRow& row : r.costs) {
      text += &row == &r.costs.front() ? "\n" : ",\n";
      text += "        {\"minutes\": " + std::to_string(row.minutes);
      for (int p = 0; p < tariff::period_count; ++p) {
        text += ", ";
        append_json_string(text, tariff::period_names[static_cast<std::size_t>(p)]);
        text += ": " + json_amount(row.cost, p);
      }
      text += "}";
    }
    text += "\n      ]\n    }";
  }
  text += results.empty() ? "]\n}\n" : "\n  ]\n}\n";
  out << text;
}

}  // namespace query
