// The results of a lookup as a plain table or as JSON.
#include "query/report.h"

#include <cmath>
#include <cstdio>

#include "tariff/periods.h"

namespace query {

namespace {

// Turns lookup results into a table or a JSON document. Each writer collects its text in one
// string and sends it to the stream once, at the end. In JSON, begin_results_json leaves the array
// open, each result adds an object, and end_results_json closes it. Finite amounts in both forms
// pass through amount_text, so they are rounded alike.
constexpr int minutes_width = 5;
constexpr int amount_width = 10;

std::string padded_left(std::string text, int width) {
  // Text already at or over the width is returned whole: a long amount shifts its line to the
  // right rather than losing digits.
  if (text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// JSON has no infinity: an amount too large for a float (absurd rates) is null as well.
std::string json_amount(const std::optional<tariff::call_cost>& cost, int period) {
  // The finite test has to precede formatting, since "%.2f" would print an infinity as a word that
  // is not a JSON number.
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

std::string heading_line(std::string_view area_code, std::string_view prefix, std::string_view band,
                         std::string_view locality) {
  std::string line = "A.C. ";
  line.append(area_code).append("   Prefix: ").append(prefix).append("   Band: ").append(band);
  return line.append("   City: ").append(locality).append("\n");
}

void append_json_members(std::string& doc,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> members,
                         std::string_view separator) {
  for (const auto& [name, value] : members) {
    // Compares addresses, not names, to spot the first member, so repeated names still get their
    // separator. This relies on the loop binding by reference; a copy would have another address.
    if (&name != &members.begin()->first) doc += separator;
    append_json_string(doc, name);
    doc += ": ";
    append_json_string(doc, value);
  }
}

void begin_results_json(std::string& doc, std::string_view name, std::string_view value) {
  doc += "{\n  ";
  append_json_string(doc, name);
  doc += ": ";
  append_json_string(doc, value);
  doc += ",\n  \"results\": [";
}

void end_results_json(std::string& doc, bool no_results) {
  // A result ends without a line feed, so one is added before the bracket; an empty list closes on
  // the same line as "results": [].
  doc += no_results ? "]\n}\n" : "\n  ]\n}\n";
}

std::string amount_text(float dollars) {
  char text[64];
  // The largest float has 39 digits before the point; with sign, point, two decimals and the
  // terminating zero that makes 44 bytes, within the 64.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(dollars));
  return text;
}

void write_table(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results) {
  std::string text;
  for (const AreaResult& r : results) {
    if (&r != &results.front()) text += "\n";
    text += heading_line(r.area_code, prefix, r.band, r.locality);
    // The first row speaks for all: `costs` must not be empty, and if its first row has a cost,
    // the others must too, because the loop below dereferences each one.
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
      // The dollar sign is joined before padding, so it stays against the digits and counts toward
      // the width.
      for (const float amount : *row.cost) text += padded_left("$" + amount_text(amount), amount_width);
      text += "\n";
    }
  }
  out << text;
}

void write_json(std::ostream& out, std::string_view prefix, const std::vector<AreaResult>& results) {
  std::string text;
  begin_results_json(text, "prefix", prefix);
  for (const AreaResult& r : results) {
    text += &r == &results.front() ? "\n" : ",\n";
    text += "    {\n      ";
    append_json_members(text, {{"area_code", r.area_code}, {"band", r.band}, {"locality", r.locality}},
                        ",\n      ");
    text += ",\n      \"costs\": [";
    for (const CostRow& row : r.costs) {
      text += &row == &r.costs.front() ? "\n" : ",\n";
      text += "        {\"minutes\": " + std::to_string(row.minutes);
      for (int p = 0; p < tariff::period_count; ++p) {
        text += ", ";
        append_json_string(text, tariff::period_names[static_cast<std::size_t>(p)]);
        // The amount goes in unquoted, as a number or null, so a band without rates still lists
        // each of its minutes and periods.
        text += ": " + json_amount(row.cost, p);
      }
      text += "}";
    }
    text += "\n      ]\n    }";
  }
  end_results_json(text, results.empty());
  out << text;
}

}  // namespace query
