// The search of one prefix database against reading the same file plainly: a 100,000-record file,
// searched for its last prefix, so every record is read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/prefix_db.h"

namespace {

namespace fs = std::filesystem;

constexpr int record_count = 100000;

// A scratch file of records whose prefixes 200..998 repeat; only the last record holds 999.
class DatabaseFile {
 public:
  DatabaseFile() {
    std::string pattern = (fs::temp_directory_path() / "find-prefix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ / "BENCH.TVF";
    std::ofstream out(path_, std::ios::binary);
    char line[40];
    for (int i = 0; i < record_count; ++i) {
      int prefix = i == record_count - 1 ? 999 : 200 + i % 799;
      std::snprintf(line, sizeof line, "%-23.23s%03dB\r\n", ("LOCALITY " + std::to_string(i % 977)).c_str(),
                    prefix);
      out << line;
    }
  }
  ~DatabaseFile() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path dir_;
  fs::path path_;
};

const DatabaseFile& database() {
  static DatabaseFile file;
  return file;
}

void BM_FindLastPrefix(benchmark::State& state) {
  const std::string name = database().path().string();
  common::PrefixRecord record;
  for (auto _ : state) {
    bool found = common::find_prefix("999", name, record);
    benchmark::DoNotOptimize(found);
    if (!found) {
      state.SkipWithError("the last prefix was not found");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record_count *
                          (common::record_width + 2));
}
BENCHMARK(BM_FindLastPrefix)->Unit(benchmark::kMicrosecond);

// The floor: open, fread the whole file through a 64 KiB buffer, close.
void BM_PlainFread(benchmark::State& state) {
  const std::string name = database().path().string();
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("cannot open the file");
      break;
    }
    std::size_t total = 0;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record_count *
                          (common::record_width + 2));
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMicrosecond);

// The same read, then one word of every 64-byte cache line looked at, which brings every byte to
// the processor: no search can do less, since every byte may be a line end. It costs more than
// the read alone because the kernel's copy into the buffer does not leave the bytes in the
// processor's nearer caches.
void BM_PlainFreadLookedAt(benchmark::State& state) {
  const std::string name = database().path().string();
  std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) {
      state.SkipWithError("cannot open the file");
      break;
    }
    std::uint64_t seen = 0;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size() * sizeof(std::uint64_t), f))
      for (std::size_t i = 0; i < n / sizeof(std::uint64_t); i += 64 / sizeof(std::uint64_t))
        seen |= buffer[i];
    std::fclose(f);
    benchmark::DoNotOptimize(seen);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record_count *
                          (common::record_width + 2));
}
BENCHMARK(BM_PlainFreadLookedAt)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
