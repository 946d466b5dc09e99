// Outside input shaped to hit a parser's slow path; each must stay linear in its size.
#include "runtime/OutsideJson.h"
#include "support/IssueParser.h"
#include "support/ProjectVersions.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Brackets with no JSON after them: a parse from every bracket was quadratic.
void ToolJsonOfBracketsOnly(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), '[');
  for (auto _ : state) benchmark::DoNotOptimize(corvale::parseOutsideJsonDocument(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ToolJsonOfBracketsOnly)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Brackets, then a document that closes them all: one value spanning the whole text.
void ToolJsonOfBracketsThenClosers(benchmark::State& state) {
  const auto half = static_cast<std::size_t>(state.range(0)) / 2;
  const std::string text = "noise [\n" + std::string(half, '[') + std::string(half, ']');
  for (auto _ : state) benchmark::DoNotOptimize(corvale::parseOutsideJsonDocument(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ToolJsonOfBracketsThenClosers)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// One line of many "path:N: error: " prefixes with a carriage return inside.
void IssueParserPrefixesAndATerminator(benchmark::State& state) {
  std::string line;
  while (line.size() < static_cast<std::size_t>(state.range(0))) line += "/a.swift:1: error: ";
  line += "\r x";
  for (auto _ : state) benchmark::DoNotOptimize(corvale::IssueParser::parse(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(IssueParserPrefixesAndATerminator)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A line number of that many digits, which overflowed the engine's backtracking stack.
void IssueParserHugeLineNumber(benchmark::State& state) {
  const std::string line = "/a.swift:" + std::string(static_cast<std::size_t>(state.range(0)), '7') + ":3: error: m";
  for (auto _ : state) benchmark::DoNotOptimize(corvale::IssueParser::parse(line));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(IssueParserHugeLineNumber)->Arg(130'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Many quotes on a setting line, none closing: each is looked for once.
void ReplaceSettingAmongUnclosedQuotes(benchmark::State& state) {
  std::string text = "\tMARKETING_VERSION = ";
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "\\\"";
  text += "\n";
  for (auto _ : state) benchmark::DoNotOptimize(corvale::replaceSetting("MARKETING_VERSION", "2.0", text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReplaceSettingAmongUnclosedQuotes)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
