// The bulk path of the copy: plain records recognised in the read buffer and written in large pieces.
#include "bandedit/plain_records.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/plain_scan.h"

namespace bandedit {

namespace {

constexpr std::size_t line_bytes = common::record_width + 2;  // with CR LF
constexpr std::size_t sink_bytes = 256 * 1024;

// A plain record with CR LF, which the copy may take as it stands on disk.
bool is_plain(const char* p, const char* end) {
  return common::plain_record_length(p, static_cast<std::size_t>(end - p)) == line_bytes;
}

}  // namespace

bool take_plain_record(common::DosTextIn& in, common::PrefixRecord& record) {
  if (!in.fill_raw(line_bytes)) return false;
  std::span<const char> raw = in.raw();
  if (!is_plain(raw.data(), raw.data() + raw.size())) return false;
  common::plain_record_fields(raw.data(), record);
  in.take_raw(line_bytes);
  return true;
}

std::size_t copy_plain_run(common::DosTextIn& in, std::string_view locale, char band, RecordSink& sink) {
  if (locale.size() != common::locale_width) return 0;
  std::size_t taken = 0;
  while (in.fill_raw(line_bytes)) {
    std::span<const char> raw = in.raw();
    const char* start = raw.data();
    const char* end = start + raw.size();
    const char* p = start;
    while (is_plain(p, end) && std::memcmp(p, locale.data(), common::locale_width) == 0) p += line_bytes;
    const std::size_t bytes = static_cast<std::size_t>(p - start);
    if (bytes == 0) break;
    sink.add_run({start, bytes}, band);
    in.take_raw(bytes);
    taken += bytes / line_bytes;
    if (end - p >= static_cast<std::ptrdiff_t>(line_bytes)) break;  // the next record is another one
  }
  return taken;
}

RecordSink::RecordSink(common::StagedFile& out) : out_(out) {
  pending_.reserve(sink_bytes + line_bytes);
}

void RecordSink::add(const common::PrefixRecord& record) {
  const std::size_t at = pending_.size();
  pending_.resize(at + line_bytes);
  char* d = pending_.data() + at;
  std::memcpy(d, record.locale.data(), common::locale_width);
  std::memcpy(d + common::locale_width, record.prefix.data(), common::prefix_width);
  d[common::record_width - 1] = record.band[0];
  d[common::record_width] = '\r';
  d[common::record_width + 1] = '\n';
  if (pending_.size() >= sink_bytes) flush();
}

void RecordSink::add_run(std::string_view records, char band) {
  const std::size_t at = pending_.size();
  pending_ += records;
  for (std::size_t i = at + common::record_width - 1; i < pending_.size(); i += line_bytes)
    pending_[i] = band;
  if (pending_.size() >= sink_bytes) flush();
}

bool RecordSink::flush() {
  // The bytes already stand as on disk, CR LF included: they go to the copy as they are.
  if (!pending_.empty() && !failed_ && !out_.write(pending_)) failed_ = true;
  pending_.clear();
  return !failed_;
}

}  // namespace bandedit
