/*
 * Tests IssueParser::parse, which reads one build-log line into an optional BuildIssue with a
 * severity, an optional file path, line and column, and a message. Table cases pin down
 * whitespace, line terminators, number overflow and where the path ends. Huge lines check the
 * answers on megabyte input. Real log fixtures are tallied line by line through countIssues, and
 * several threads parse at once to check that concurrent calls give the same tallies.
 */
#include "support/IssueParser.h"
#include "support/FixtureFile.h"

#include <gtest/gtest.h>
#include <thread>

namespace corvale {
namespace {

// Holds every BuildIssue field the tests compare except the id, which each parse makes fresh and a
// test cannot predict.
struct Expected {
  IssueSeverity severity;
  std::optional<std::string> filePath;
  std::optional<std::int64_t> line;
  std::optional<std::int64_t> column;
  std::string message;
};

// Presence is asserted first, so no field is read from an absent issue. A fatal failure returns
// only from this helper, and the caller's loop goes on to the next case.
void expectIssue(const std::optional<BuildIssue>& issue, const std::optional<Expected>& expected, const std::string& name) {
  ASSERT_EQ(issue.has_value(), expected.has_value()) << name;
  // Both absent is a pass, with nothing left to compare.
  if (!issue) return;
  EXPECT_EQ(issue->severity, expected->severity) << name;
  EXPECT_EQ(issue->filePath, expected->filePath) << name;
  EXPECT_EQ(issue->line, expected->line) << name;
  EXPECT_EQ(issue->column, expected->column) << name;
  EXPECT_EQ(issue->message, expected->message) << name;
}

TEST(IssueParser, Lines) {
  using S = IssueSeverity;
  struct Case {
    const char* name;
    std::string line;
    std::optional<Expected> expected;
  };
  // A line number too big for 64 bits drops only that number and keeps the issue. 4294967296 is
  // one past the 32-bit range and is kept as is. In "/a.swift:1:2:3" the last two numbers become
  // line and column, and the ":1" joins the path.
  const std::vector<Case> cases = {
      {"path, line and column", "/Users/me/Shop/Sources/View.swift:12:5: error: cannot find 'x' in scope",
       Expected{S::error, "/Users/me/Shop/Sources/View.swift", 12, 5, "cannot find 'x' in scope"}},
      {"path and line only", "/Users/me/Shop/Sources/View.swift:12: warning: unused",
       Expected{S::warning, "/Users/me/Shop/Sources/View.swift", 12, std::nullopt, "unused"}},
      {"linker warning led by its tool", "ld: warning: directory not found for option '-L/x'",
       Expected{S::warning, std::nullopt, std::nullopt, std::nullopt, "directory not found for option '-L/x'"}},
      {"bare error", "error: no such module 'Foo'", Expected{S::error, std::nullopt, std::nullopt, std::nullopt, "no such module 'Foo'"}},
      {"tool name with dots, plus and dash", "swift-frontend.x+y: error: crashed",
       Expected{S::error, std::nullopt, std::nullopt, std::nullopt, "crashed"}},
      {"location-less note is no issue", "note: Building targets in dependency order", std::nullopt},
      {"note with a location", "/a/B.swift:42:1: note: add @available attribute",
       Expected{S::note, "/a/B.swift", 42, 1, "add @available attribute"}},
      {"leading blanks and tabs", " \t /a.swift:1:2: error: m", Expected{S::error, "/a.swift", 1, 2, "m"}},
      {"no-break and ideographic spaces around", "\u00a0\u3000/a.swift:1:2: error: m\u2003 ",
       Expected{S::error, "/a.swift", 1, 2, "m"}},
      {"only spaces", "    ", std::nullopt},
      {"empty", "", std::nullopt},
      {"capitalised severity", "/a.swift:1:2: Error: m", std::nullopt},
      {"capitalised bare severity", "Warning: m", std::nullopt},
      {"line overflowing 64 bits", "/a.swift:99999999999999999999:3: error: m",
       Expected{S::error, "/a.swift", std::nullopt, 3, "m"}},
      {"line beyond 32 bits still fits", "/a.swift:4294967296: error: m",
       Expected{S::error, "/a.swift", 4294967296, std::nullopt, "m"}},
      {"extra numbers join the lazy path", "/a.swift:1:2:3: error: m", Expected{S::error, "/a.swift:1", 2, 3, "m"}},
      {"relative path stays relative", "Sources/App.swift:3:4: warning: w", Expected{S::warning, "Sources/App.swift", 3, 4, "w"}},
      {"inner spacing of the message kept", "x.c:1:1: error: a  b\t c", Expected{S::error, "x.c", 1, 1, "a  b\t c"}},
      {"trailing carriage return stays out of the message", "x.c:1:1: error: m\r", Expected{S::error, "x.c", 1, 1, "m"}},
      {"a path before a location-less error is no tool name", "./App.xcodeproj: error: No profile", std::nullopt},
      {"severity word without its colon and blank", "x.c:1:1: error:m", std::nullopt},
      {"message required", "error: ", std::nullopt},
      {"ordinary output", "CompileSwift normal arm64 /a/B.swift (in target 'B' from project 'B')", std::nullopt},
      {"non-ASCII path", "/Users/zoë/Café.swift:7:1: error: é", Expected{S::error, "/Users/zoë/Café.swift", 7, 1, "é"}},
      {"trailing CR LF stays out of the message", "x.c:1:1: error: m\r\n", Expected{S::error, "x.c", 1, 1, "m"}},
      {"a line terminator inside the line", "x.c:1:1: error: m\rx.c:2:1: error: n", std::nullopt},
      {"a line separator inside the line", "x.c:1:1: error: m\u2028n", std::nullopt},
      {"a vertical tab inside the line", "error: m\vn", std::nullopt},
  };
  // Each case is parsed on its own, and any failure carries the case name.
  for (const auto& c : cases) expectIssue(IssueParser::parse(c.line), c.expected, c.name);
}

// Lines no build prints but a hostile or broken tool could: a correct answer, quickly (the time is measured in
// bench/HostileInput.cpp; here a quadratic parser would only make the test slow, never wrong).
TEST(IssueParser, HugeLines) {
  using S = IssueSeverity;
  // The 19-byte "/a.swift:1: error: " repeats until the string reaches a megabyte: 52,632 copies,
  // 1,000,008 bytes, ending in a blank.
  std::string prefixes;
  while (prefixes.size() < 1'000'000) prefixes += "/a.swift:1: error: ";
  // A 200,000-digit run, far more digits than any 64-bit number holds.
  const std::string digits(200'000, '7');
  const std::string zeros(200'000, '0');
  struct Case {
    const char* name;
    std::string line;
    std::optional<Expected> expected;
  };
  // A carriage return mid-line makes no issue however long the line is. With a final line
  // separator, the message is everything after the first 19-byte prefix. Leading zeros are
  // dropped, so the 200,000-zero run still reads as 12.
  const std::vector<Case> cases = {
      {"a megabyte of prefixes before a carriage return", prefixes + "\r" + prefixes, std::nullopt},
      {"a megabyte of prefixes before a final line separator", prefixes + "\u2028",
       Expected{S::error, "/a.swift", 1, std::nullopt, prefixes.substr(19)}},
      {"a line number of 200,000 digits", "/a.swift:" + digits + ":3: error: m",
       Expected{S::error, "/a.swift", std::nullopt, 3, "m"}},
      {"200,000 leading zeros still make a number that fits", "/a.swift:" + zeros + "12: error: m",
       Expected{S::error, "/a.swift", 12, std::nullopt, "m"}},
      {"long digit runs in the path and message are kept", "/a" + digits + ".swift:1:2: error: " + digits,
       Expected{S::error, "/a" + digits + ".swift", 1, 2, digits}},
  };
  for (const auto& c : cases) expectIssue(IssueParser::parse(c.line), c.expected, c.name);
  // A megabyte of prefixes on a line of its own is one issue; the lazy path ends at the first location.
  auto issue = IssueParser::parse(prefixes);
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->filePath, "/a.swift");
  // The message is everything after the first prefix except the trailing blank: 1,000,008 − 19 − 1
  // = 999,988 bytes.
  EXPECT_EQ(issue->message.size(), prefixes.size() - std::string("/a.swift:1: error: ").size() - 1);
}

// "remark" and an absent word both fall to note. Two parses of identical text get different ids
// and compare unequal, so issue equality takes the id into account.
TEST(IssueParser, SeverityAndFreshIds) {
  EXPECT_EQ(IssueParser::severity("error"), IssueSeverity::error);
  EXPECT_EQ(IssueParser::severity("warning"), IssueSeverity::warning);
  EXPECT_EQ(IssueParser::severity("note"), IssueSeverity::note);
  EXPECT_EQ(IssueParser::severity("remark"), IssueSeverity::note);
  EXPECT_EQ(IssueParser::severity(std::nullopt), IssueSeverity::note);

  auto first = IssueParser::parse("error: same");
  auto second = IssueParser::parse("error: same");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  EXPECT_NE(*first, *second);
}

// Tallies issues by severity; the defaulted == lets EXPECT_EQ compare two tallies, and operator<<
// prints them when a check fails.
struct Counts {
  int errors = 0, warnings = 0, notes = 0;
  bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << c.errors << " errors, " << c.warnings << " warnings, " << c.notes << " notes";
}

// Splits the log at each '\n' and parses each line without it. A last line with no newline is
// parsed too, and a CR left from CRLF stays on the line for parse to handle.
Counts countIssues(const std::string& log) {
  Counts counts;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    if (auto issue = IssueParser::parse(std::string_view(log).substr(start, end - start))) {
      switch (issue->severity) {
        case IssueSeverity::error: ++counts.errors; break;
        case IssueSeverity::warning: ++counts.warnings; break;
        case IssueSeverity::note: ++counts.notes; break;
      }
    }
    // Steps past the newline. After the last line, start reaches or passes the end and the loop
    // stops, so a trailing newline adds no empty line.
    start = end + 1;
  }
  return counts;
}

// Every diagnostic line of real xcodebuild logs. Location-less notes, paths before a location-less error and
// the macro errors whose "line" is PACKAGE-TARGET are not issues by these patterns.
TEST(IssueParser, RealLogs) {
  struct Case {
    const char* file;
    Counts expected;
  };
  // Each tally is errors, warnings, notes, in the order of Counts' fields.
  const std::vector<Case> cases = {
      {"go-xcode.xcodebuild-archive-errors-snippet.txt", {1, 0, 0}},
      {"neoxcd.quiet-build-output-snippet.log", {1, 2, 0}},
      {"sweetpad.xcodebuild-dry-run-unsupported-usage-error.txt", {1, 0, 0}},
      {"xcbeautify-clean_build_xcode_15_1.txt", {0, 2, 72}},
      {"xcbeautify-swiftcompile-failure-with-stack.txt", {0, 0, 0}},
      {"xcodebuild.nvim-tc2-swift-errors-notes.log", {2, 0, 4}},
      {"xcodebuild.nvim-tc24-script-phase-failure.log", {0, 1, 0}},
      {"xcodebuild.nvim-tc27-clang-cpp-error.log", {1, 0, 0}},
      {"xcodebuild.nvim-tc28-macro-not-enabled.log", {0, 0, 0}},
      {"xcodebuild.nvim-tc3-warnings-error-spm-checkout.log", {1, 3, 1}},
      {"xcodebuild.nvim-tc9-package-resolution-error.log", {1, 0, 0}},
      {"xcpretty.linker-error-excerpts.txt", {2, 0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(countIssues(testing::fixtureFile(std::string("build-logs/") + c.file)), c.expected) << c.file;

  // A few real lines in full.
  expectIssue(IssueParser::parse("/Users/john/Git/Wyrd/splat-ply/splatLoader.cpp:55:23: error: expected ';' after return statement"),
              Expected{IssueSeverity::error, "/Users/john/Git/Wyrd/splat-ply/splatLoader.cpp", 55, 23,
                       "expected ';' after return statement"},
              "clang");
  // A leading tool name ending in a colon gives no path, line or column.
  expectIssue(IssueParser::parse("clang: error: linker command failed with exit code 1 (use -v to see invocation)"),
              Expected{IssueSeverity::error, std::nullopt, std::nullopt, std::nullopt,
                       "linker command failed with exit code 1 (use -v to see invocation)"},
              "linker");
  // Spaces and dots inside the path stay part of it; only the trailing ":1:1" becomes line and
  // column.
  expectIssue(IssueParser::parse("/Backyard-Birds/Build/Intermediates.noindex/Backyard Birds.build/Debug/Widgets.build/"
                                 "uk.lproj/Localizable.strings:1:1: note: detected encoding of input file as Unicode (UTF-8)"),
              Expected{IssueSeverity::note,
                       "/Backyard-Birds/Build/Intermediates.noindex/Backyard Birds.build/Debug/Widgets.build/uk.lproj/"
                       "Localizable.strings",
                       1, 1, "detected encoding of input file as Unicode (UTF-8)"},
              "path with spaces");
}

// Four threads parse the same log at once. Each writes only its own element of results, and the
// log is only read.
TEST(IssueParser, ParsesFromSeveralThreadsAtOnce) {
  auto log = testing::fixtureFile("build-logs/xcodebuild.nvim-tc3-warnings-error-spm-checkout.log");
  std::vector<Counts> results(4);
  {
    // The jthreads join as this block closes, so every result is written before the checks below.
    std::vector<std::jthread> threads;
    for (auto& result : results) threads.emplace_back([&] { result = countIssues(log); });
  }
  // Each thread must reach the same tally that RealLogs expects for this fixture.
  for (const auto& result : results) EXPECT_EQ(result, (Counts{1, 3, 1}));
}

}  // namespace
}  // namespace corvale
