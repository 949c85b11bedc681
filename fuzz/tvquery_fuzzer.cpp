// Fuzzes tvquery's command line: up to eight arguments, run against a copy of the sample data
// (a lookup, --find, or --rate of a file of the sample data or of empty standard input).
//
// Input: the arguments, separated by NUL bytes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "query/tvquery.h"

namespace {

namespace fs = std::filesystem;

using fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    const fs::path dir = fuzz::make_scratch_dir("fuzz-tvquery");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(TARIVON_DATA_DIR, ec))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename(), ec);
    if (chdir(dir.c_str()) != 0) std::abort();
    setenv("PATH", "", 1);
    // --rate without a FILE reads standard input: the end of it at once, never a terminal's keys.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
    return true;
  }();
  (void)ready;

  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (args.size() < 8) {
    const std::size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  // --rate reads the file named; only the files of the scratch directory, never a device that
  // could go on forever.
  for (const std::string& a : args)
    if (a.find('/') != std::string::npos) return 0;
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out, err;
  const int code = query::run_tvquery(views, out, err);
  check(code >= query::exit_found && code <= query::exit_no_configuration, "an unexpected exit code");
  if (code == query::exit_usage) check(!err.str().empty(), "a usage error without a message");
  // Rating empty input writes nothing and is no failure.
  const bool rating = std::find(args.begin(), args.end(), "--rate") != args.end();
  if (code == query::exit_found && !rating) check(!out.str().empty(), "a prefix found and nothing written");
  return 0;
}
