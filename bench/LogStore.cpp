/*
 * Times appending a million identical build-output lines through one LogStore writer into a log
 * under a temporary home. Each of the three iterations opens a new writer for the same log id and
 * closes it afterwards.
 */
#include "support/LogStore.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A million lines of build-output size appended through one writer, as a long build streams them.
void BM_LogStoreWriterMillionLines(benchmark::State& state) {
  const corvale::testing::TemporaryFolder folder;
  const corvale::Paths paths = corvale::Paths::forHome(folder.path());
  const corvale::UUID id = corvale::UUID::random();
  const std::string line =
      "CompileSwift normal arm64 /Users/me/Shop/Sources/Feature/View.swift (in target 'Shop' from project 'Shop')";

  for (auto _ : state) {
    auto writer = corvale::LogStore::Writer::make(corvale::LogStore::url(paths, id), true);
    // If no writer can be made, the run is skipped with an error instead of timing nothing.
    if (!writer) {
      state.SkipWithError("cannot open the log");
      break;
    }
    for (int i = 0; i < 1'000'000; ++i) writer->write(line);
    // Close runs inside the timed loop, so its cost counts toward each iteration.
    writer->close();
  }
  // Items are lines, so the three fixed iterations report 3,000,000 items.
  state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_LogStoreWriterMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
