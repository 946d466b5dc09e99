#include "clients/LineBuffer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

// 1,000,000 lines of 100 bytes, as a tool would print them.
const std::string& toolOutput() {
  static const std::string bytes = [] {
    std::string line(99, 'y');
    line += '\n';
    std::string all;
    all.reserve(line.size() * 1'000'000);
    for (int i = 0; i < 1'000'000; ++i) all += line;
    return all;
  }();
  return bytes;
}

void LineBufferAppend(benchmark::State& state) {
  const std::string_view bytes = toolOutput();
  const std::size_t chunk = std::size_t{64} << 10;
  std::size_t lines = 0;
  for (auto _ : state) {
    corvale::LineBuffer buffer;
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
      auto found = buffer.append(bytes.substr(offset, chunk));
      lines += found.size();
      benchmark::DoNotOptimize(found.data());
    }
    benchmark::DoNotOptimize(buffer.flush());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
}
BENCHMARK(LineBufferAppend)->Unit(benchmark::kMillisecond);

// The same with text that is not ASCII (three-byte characters), where every byte goes through the decoder.
void LineBufferAppendNonAscii(benchmark::State& state) {
  static const std::string bytes = [] {
    std::string line;
    for (int i = 0; i < 33; ++i) line += "\xE2\x82\xAC";
    line += '\n';
    std::string all;
    for (int i = 0; i < 1'000'000; ++i) all += line;
    return all;
  }();
  const std::size_t chunk = std::size_t{64} << 10;
  for (auto _ : state) {
    corvale::LineBuffer buffer;
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
      auto found = buffer.append(std::string_view(bytes).substr(offset, chunk));
      benchmark::DoNotOptimize(found.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(LineBufferAppendNonAscii)->Unit(benchmark::kMillisecond);

}  // namespace
