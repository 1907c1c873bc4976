// One preference write (a committed, synced transaction) and one read (from the cache),
// each the median of many. Runs in a fresh folder under the system temp dir, or in the
// folder given as the first argument (to measure another disk).
//   prefs-bench write_us_median=X read_us_median=Y
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace {
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  fs::path dir = argc > 1 ? fs::path(argv[1])
                          : fs::temp_directory_path() / ("ironhold-prefs-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir / "prefs.db");
  engine::PreferenceStore store;
  if (!store.open(dir.string())) return 1;

  // A store of realistic size: the game's keys plus some the platform packages keep.
  for (int i = 0; i < 64; ++i) store.setInt("key" + std::to_string(i), i);

  constexpr int kWrites = 2000;
  std::vector<double> writes;
  writes.reserve(kWrites);
  for (int i = 0; i < kWrites; ++i) {
    auto t0 = Clock::now();
    bool ok = store.setInt("Total_Currency", i);  // a new value each time: a real commit
    auto t1 = Clock::now();
    if (!ok) return 1;
    writes.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }

  // A read is too quick for the clock: time batches and divide.
  constexpr int kBatches = 2000, kReadsPerBatch = 1000;
  std::vector<double> reads;
  reads.reserve(kBatches);
  long long sink = 0;
  for (int b = 0; b < kBatches; ++b) {
    auto t0 = Clock::now();
    for (int i = 0; i < kReadsPerBatch; ++i) sink += store.getInt("Tank1") + store.getInt("key17");
    auto t1 = Clock::now();
    reads.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / (2.0 * kReadsPerBatch));
  }

  store.close();
  if (argc <= 1) fs::remove_all(dir);
  std::printf("prefs-bench write_us_median=%.1f read_us_median=%.4f\n", median(writes), median(reads) + 0 * sink);
  return 0;
}
