#include "support/IssueParser.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The largest real log we keep, repeated to 100 MB, split into lines as the process runner delivers them.
struct Corpus {
  std::string text;
  std::vector<std::string_view> lines;

  Corpus() {
    std::ifstream in(std::string(CORVALE_TEST_FIXTURES) + "/build-logs/xcbeautify-clean_build_xcode_15_1.txt", std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string log = content.str();
    if (log.empty()) return;
    constexpr std::size_t target = 100u * 1000u * 1000u;
    text.reserve(target + log.size());
    while (text.size() < target) text += log;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.emplace_back(text.data() + start, end - start);
      start = end + 1;
    }
  }
};

void BM_IssueParserParse(benchmark::State& state) {
  static const Corpus corpus;
  if (corpus.lines.empty()) {
    state.SkipWithError("fixture log missing");
    return;
  }
  std::size_t issues = 0;
  for (auto _ : state) {
    for (auto line : corpus.lines) {
      if (auto issue = corvale::IssueParser::parse(line)) ++issues;
    }
  }
  benchmark::DoNotOptimize(issues);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.text.size()));
  state.counters["issues"] = benchmark::Counter(static_cast<double>(issues) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_IssueParserParse)->Unit(benchmark::kMillisecond);

// Only the lines that pass the pre-check, so every one reaches the regex engine: the cost of a real diagnostic.
void BM_IssueParserCandidateLines(benchmark::State& state) {
  const std::vector<std::string> lines = {
      "/Users/me/Shop/Sources/Feature/View.swift:21:20: error: value 'destination' was defined but never used",
      "/Users/me/Shop/Build/Intermediates.noindex/Shop.build/Debug/uk.lproj/Localizable.strings:1:1: note: detected "
      "encoding of input file as Unicode (UTF-8) (in target 'Shop' from project 'Shop')",
      "ld: warning: directory not found for option '-L/Users/me/Shop/Frameworks'",
      "note: Building targets in dependency order",
  };
  std::size_t issues = 0;
  for (auto _ : state) {
    for (const auto& line : lines) {
      if (auto issue = corvale::IssueParser::parse(line)) ++issues;
    }
  }
  benchmark::DoNotOptimize(issues);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_IssueParserCandidateLines);

}  // namespace
