// The search of one prefix database against reading the same file plainly: a 100,000-record file,
// searched for its last prefix, so every record is read. BM_SearchBesideRead times them in turn
// and gives their ratio; the others give each alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
    out.close();
    ::sync();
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

// The plain read's buffer, 64 KiB on a cache line: the kernel copies into an unaligned place
// markedly slower, and a buffer that lands wherever the heap puts it would make the floor move
// from one run to the next.
struct alignas(64) ReadBuffer {
  char bytes[64 * 1024];
};

// Open, fread the whole file through the buffer, close: what any search costs at least. Calls
// look(bytes, n) on each piece read; false when the file cannot be opened.
template <class Look>
bool plain_fread(const std::string& name, ReadBuffer& buffer, Look look) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return false;
  while (std::size_t n = std::fread(buffer.bytes, 1, sizeof buffer.bytes, f)) look(buffer.bytes, n);
  std::fclose(f);
  benchmark::DoNotOptimize(buffer.bytes);
  return true;
}

bool plain_fread(const std::string& name, ReadBuffer& buffer) {
  std::size_t total = 0;
  bool read = plain_fread(name, buffer, [&](const char*, std::size_t n) { total += n; });
  benchmark::DoNotOptimize(total);
  return read;
}

// The same read, then one word of every 64-byte cache line looked at, which brings every byte to
// the processor: no search can do less, since every byte may be a line end. It costs more than
// the read alone because the kernel's copy into the buffer does not leave the bytes in the
// processor's nearer caches.
bool plain_fread_looked_at(const std::string& name, ReadBuffer& buffer) {
  std::uint64_t seen = 0;
  bool read = plain_fread(name, buffer, [&](const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i + sizeof seen <= n; i += 64) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      seen |= word;
    }
  });
  benchmark::DoNotOptimize(seen);
  return read;
}

// The plain read alone.
void BM_PlainFread(benchmark::State& state) {
  const std::string name = database().path().string();
  auto buffer = std::make_unique<ReadBuffer>();
  for (auto _ : state) {
    if (!plain_fread(name, *buffer)) {
      state.SkipWithError("cannot open the file");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * record_count *
                          (common::record_width + 2));
}
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMicrosecond);

// A search, the plain read and the read that looks at every cache line, each timed on its own,
// over and over: on a shared host the speed of memory changes from one second to the next, and
// figures taken a minute apart would differ by that as much as by the search. The counters give
// each one's mean, the ratio of the search's sum to the read's, and the same ratio for the read
// that looks (the floor of any search).
void BM_SearchBesideRead(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const std::string name = database().path().string();
  auto buffer = std::make_unique<ReadBuffer>();
  common::PrefixRecord record;
  clock::duration searching{}, reading{}, looking{};
  for (auto _ : state) {
    const clock::time_point start = clock::now();
    bool found = common::find_prefix("999", name, record);
    benchmark::DoNotOptimize(found);
    const clock::time_point searched = clock::now();
    bool read = plain_fread(name, *buffer);
    const clock::time_point was_read = clock::now();
    bool looked = plain_fread_looked_at(name, *buffer);
    looking += clock::now() - was_read;
    reading += was_read - searched;
    searching += searched - start;
    if (!found || !read || !looked) {
      state.SkipWithError("the last prefix was not found, or the file could not be read");
      break;
    }
  }
  const double search_us = std::chrono::duration<double, std::micro>(searching).count();
  const double read_us = std::chrono::duration<double, std::micro>(reading).count();
  const double look_us = std::chrono::duration<double, std::micro>(looking).count();
  state.counters["search_us"] = benchmark::Counter(search_us, benchmark::Counter::kAvgIterations);
  state.counters["read_us"] = benchmark::Counter(read_us, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = read_us > 0 ? search_us / read_us : 0;
  state.counters["floor"] = read_us > 0 ? look_us / read_us : 0;
}
BENCHMARK(BM_SearchBesideRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
