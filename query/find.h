// Localities by name: every record of the three databases whose locality holds a text, in any
// case of its letters.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tariff/config.h"

namespace query {

struct FoundRecord {
  std::string area_code;
  std::string prefix;  // as tariff::shown_record shows them
  std::string band;
  std::string locality;
};

// `text` (UTF-8) compared with each locality as its characters show, upper and lower case alike
// (accented and Greek letters too: "é" finds "MÉLAN"); every record, in the databases' order
// tariff::search_order and then each file's order, also one whose prefix an earlier record holds.
std::vector<FoundRecord> find_localities(const tariff::Configuration& config, std::string_view text);

// tvquery --find: one line per record (as the heading of a lookup) or JSON; exit code 0 when
// something was found, 1 when not ("Locality not found!"), 3 when the output failed.
int run_find(const tariff::Configuration& config, std::string_view text, bool json, std::ostream& out,
             std::ostream& err);

}  // namespace query
