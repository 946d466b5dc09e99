/*
 * Measures three project-file operations on fixture files. The first parses a large file's text as
 * a property list, and the second reads its versions given only the path. The third rewrites the
 * MARKETING_VERSION setting in a smaller file's text.
 */
#include "support/ProjectVersions.h"
#include "support/PropertyList.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A large real project file (two apps, many extensions): what the version sheet reads when it opens.
const std::filesystem::path& largeProjectFile() {
  // The function-local static builds the path once, on first call, under the folder named by the
  // CORVALE_TEST_FIXTURES macro.
  static const std::filesystem::path path =
      std::filesystem::path(CORVALE_TEST_FIXTURES) / "project-files" / "NetNewsWire.project.pbxproj";
  return path;
}

std::string contents(const std::filesystem::path& path) {
  // Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void ParseProjectFileText(benchmark::State& state) {
  // The file is read once, outside the timed loop, so only parsing is measured.
  const std::string text = contents(largeProjectFile());
  for (auto _ : state) benchmark::DoNotOptimize(corvale::PropertyList::parseText(text));
  // Bytes processed is iterations times file size, so the report shows parse throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseProjectFileText)->Unit(benchmark::kMicrosecond);

void ReadProjectFileVersions(benchmark::State& state) {
  // This call takes the path, so any file reading it does falls inside the timed loop.
  for (auto _ : state) benchmark::DoNotOptimize(corvale::projectFileVersions(largeProjectFile()));
}
BENCHMARK(ReadProjectFileVersions)->Unit(benchmark::kMicrosecond);

void RewriteVersionLines(benchmark::State& state) {
  const std::string text = contents(std::filesystem::path(CORVALE_TEST_FIXTURES) / "project-files" /
                                    "SyncUps.project.pbxproj");
  // The text is const, so every iteration rewrites the same unmodified input.
  for (auto _ : state) benchmark::DoNotOptimize(corvale::replaceSetting("MARKETING_VERSION", "2.0", text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(RewriteVersionLines)->Unit(benchmark::kMicrosecond);

}  // namespace
