// Fuzzes tvdb check: the fast check, read through a buffer of a size the input picks (so that
// the buffer's edge falls anywhere in a line, a CR LF or a finding's run of lines), must write the
// same report, byte for byte, as the plain reference check of the whole file.
//
// Input: byte 0 picks the read size (1 to 64 bytes, or a few records' worth); the rest is the file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "dbtool/check.h"
#include "dbtool/out_buffer.h"
#include "fuzz/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const std::string path = fuzz::make_scratch_dir("fuzz-tvdb-check") + "/DB.TVF";
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t read_size = data[0] < 192 ? 1 + data[0] % 64 : 29 * (data[0] % 8) + data[0] % 3 + 1;

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();

  // A name with a control byte in it: the FILE: head of every finding is escaped the same way.
  const std::string_view name = data[0] % 2 == 0 ? "DB.TVF"
                                                 : "D\x1b"
                                                   "B";
  std::ostringstream out;
  std::size_t findings = 0;
  {
    dbtool::OutBuffer report(out);
    findings = dbtool::check_database(fd, name, report, read_size).findings;
  }
  ::close(fd);
  const std::string fast = out.str();
  const std::string plain = dbtool::reference_check(bytes, name);
  if (fast != plain) {
    std::fprintf(stderr, "tvdb check fuzzer: read size %zu\n--- fast:\n%s--- reference:\n%s", read_size,
                 fast.c_str(), plain.c_str());
    std::abort();
  }
  std::size_t lines = 0;
  for (const char c : fast) lines += c == '\n';
  if (lines != findings) {
    std::fprintf(stderr, "tvdb check fuzzer: %zu findings counted, %zu written\n", findings, lines);
    std::abort();
  }
  return 0;
}
