// tvdb check the plain way: the whole file split at LF, each line judged by the rules as written.
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "common/dos_text.h"
#include "common/prefix_db.h"
#include "common/shown_text.h"
#include "dbtool/check.h"
#include "tariff/bands.h"
#include "tariff/prefix.h"

namespace dbtool {

std::string reference_check(std::string_view bytes, std::string_view name) {
  std::string report;
  const std::string head = common::shown_text(name) + ":";
  const auto finding = [&](std::size_t line, const std::string& message) {
    report += head + std::to_string(line) + ": " + message + "\n";
  };

  // The data ends at the first Ctrl-Z; what stands behind it is never read.
  const std::size_t ctrl_z = bytes.find(common::ctrl_z);
  const std::string_view data = bytes.substr(0, ctrl_z);
  std::array<std::size_t, tariff::prefix_value_count> first_line{};
  std::size_t number = 1;
  for (std::size_t start = 0; start < data.size(); ++number) {
    const std::size_t lf = data.find('\n', start);
    const bool ended = lf != std::string_view::npos;
    std::string_view raw = data.substr(start, ended ? lf - start : std::string_view::npos);
    start = ended ? lf + 1 : data.size();

    // A CR just before the line's end belongs to the end (CR LF, or a CR that a Ctrl-Z or the end
    // of the file cut off); any other CR stands inside the line. The reader drops them all.
    const bool crlf = ended && raw.ends_with('\r');
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const bool cr_inside = raw.find('\r') != std::string_view::npos;
    std::string text(raw);
    std::erase(text, '\r');

    if (text.empty()) {
      finding(number, "empty line");
      continue;
    }
    if (text.size() != 27)
      finding(number, "line is " + std::to_string(text.size()) + " characters long, not 27");
    if (ended && !crlf) finding(number, "line ends in LF alone, not CR LF");
    if (!ended) finding(number, "last line has no line end (CR LF)");
    if (cr_inside) finding(number, "CR inside the line");
    if (text.size() != 27) continue;

    const std::string_view locality = std::string_view(text).substr(0, 23);
    const std::string_view prefix = std::string_view(text).substr(23, 3);
    const char band = text[26];
    if (std::any_of(locality.begin(), locality.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      finding(number, "locality \"" + common::shown_bytes(locality) + "\" holds a control byte");
    const std::optional<int> value = tariff::prefix_value(prefix);
    if (!value) {
      finding(number, "prefix \"" + common::shown_bytes(prefix) + "\" is not three digits");
    } else if (!tariff::prefix_in_range(*value)) {
      finding(number, "prefix " + std::string(prefix) + " is below 200");
    } else if (std::size_t& first = first_line[static_cast<std::size_t>(*value)]; first == 0) {
      first = number;
    } else {
      finding(number, "prefix " + std::string(prefix) + " is already on line " + std::to_string(first) +
                          "; this record is never found");
    }
    if (!tariff::is_band(band))
      finding(number,
              "band \"" + common::shown_bytes(std::string_view(&band, 1)) + "\" is not one of *, B, C, D");
  }

  if (ctrl_z != std::string_view::npos) {
    const std::string_view behind = bytes.substr(ctrl_z);
    const auto hidden = static_cast<std::size_t>(
        std::count_if(behind.begin(), behind.end(), [](char c) { return c != common::ctrl_z; }));
    // The Ctrl-Z stands on the line it cuts short, or at the start of the next.
    const std::size_t line = static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) + 1;
    if (hidden > 0)
      finding(line, "Ctrl-Z ends the data here; the " + std::to_string(hidden) +
                        (hidden == 1 ? " byte behind it is never read" : " bytes behind it are never read"));
  }
  return report;
}

}  // namespace dbtool
