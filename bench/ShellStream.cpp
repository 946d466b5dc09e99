#include "clients/Shell.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// The stand-in tool root links Xcode's tool names to the fake-xcode program; its helper mode prints the lines.
std::string fakeXcode() {
  return std::filesystem::canonical(std::filesystem::path(CORVALE_FAKE_XCODE_ROOT) / "usr/bin/xcrun").string();
}

// Resident memory of this process in bytes (Linux); 0 where unknown.
long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

// Shell::stream of a tool printing 1,000,000 lines of 100 bytes to a consumer that drops them.
void ShellStreamLines(benchmark::State& state) {
  const std::string tool = fakeXcode();
  const std::vector<std::string> arguments = {"helper", "lines", "1000000", "100"};
  std::size_t events = 0;
  double seconds = 0;
  long peakGrowth = 0;
  for (auto _ : state) {
    const long baseline = residentBytes();
    std::atomic<long> peak = baseline;
    std::atomic<bool> done = false;
    std::thread sampler([&] {
      while (!done) {
        long now = residentBytes();
        if (now > peak) peak = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto start = std::chrono::steady_clock::now();
    auto stream = corvale::Shell::stream(tool, arguments);
    for (;;) {
      auto batch = stream.nextBatch();
      if (batch.empty()) break;
      events += batch.size();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    sampler.join();
    peakGrowth = std::max(peakGrowth, peak - baseline);
  }
  state.counters["events_per_second"] = static_cast<double>(events) / seconds;
  state.counters["events"] = static_cast<double>(events) / static_cast<double>(state.iterations());
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peakGrowth) / (1024.0 * 1024.0);
}
BENCHMARK(ShellStreamLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
