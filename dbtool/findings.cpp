// The report of tvdb check: the parts that run once per name, line number width or prefix.
#include "dbtool/findings.h"

#include <charconv>

namespace dbtool {

FindingWriter::FindingWriter(std::string_view name, OutBuffer& report)
    : report_(report), name_len_(name.size() + 1), head_(name.size() + 1 + 24 + 2 + block) {
  std::memcpy(head_.data(), name.data(), name.size());
  head_[name.size()] = ':';
  head_len_ = name_len_ + 2;
}

void FindingWriter::make_head(std::size_t line) {
  char* const digits = head_.data() + name_len_;
  char* const end = std::to_chars(digits, digits + 24, line).ptr;
  end[0] = ':';
  end[1] = ' ';
  head_len_ = static_cast<std::size_t>(end + 2 - head_.data());
  head_line_ = line;
  // counted_head sets aside one block for the head, so a longer one gets 0, which matches no line,
  // and is made anew for each line.
  quick_line_ = head_len_ <= block ? line + 1 : 0;
}

void FindingWriter::make_repeat(Repeat& m, const char* digits, std::size_t first_line) {
  const std::string text = "prefix " + std::string(digits, 3) + " is already on line " +
                           std::to_string(first_line) + "; this record is never found\n";
  std::memcpy(m.text.data(), text.data(), text.size());
  // A length other than 0 marks the message as made; later calls for this prefix reuse it.
  m.length = text.size();
}

}  // namespace dbtool
