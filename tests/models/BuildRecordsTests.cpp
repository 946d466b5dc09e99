#include "models/BuildIssue.h"
#include "models/BuildPhase.h"
#include "models/ResetKind.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

TEST(BuildIssue, Location) {
  struct Case {
    std::optional<std::string> path;
    std::optional<int> line, column;
    std::optional<std::string> expected;
  };
  std::vector<Case> cases = {
      {"/Users/me/App/Sources/View.swift", 12, 5, "View.swift:12:5"},
      {"/Users/me/App/Sources/View.swift", 12, std::nullopt, "View.swift:12"},
      {"/Users/me/App/Sources/View.swift", std::nullopt, 5, "View.swift"},
      {std::nullopt, 12, 5, std::nullopt},
      {"View.swift", 1, std::nullopt, "View.swift:1"},
      {"/Users/me/App/Package.swift/", 3, std::nullopt, "Package.swift:3"},
      {"/", std::nullopt, std::nullopt, "/"},
  };
  for (const auto& c : cases) {
    BuildIssue issue{UUID::random(), IssueSeverity::error, c.path, c.line, c.column, "message"};
    EXPECT_EQ(issue.location(), c.expected) << c.path.value_or("(none)");
  }
}

TEST(BuildIssue, IdenticalLinesStayDistinct) {
  BuildIssue a{UUID::random(), IssueSeverity::warning, "/a.swift", 1, 1, "unused"};
  BuildIssue b = a;
  EXPECT_EQ(a, b);
  b.id = UUID::random();
  EXPECT_NE(a, b);
}

TEST(IssueSeverity, RawValuesAreExact) {
  for (auto severity : {IssueSeverity::note, IssueSeverity::warning, IssueSeverity::error}) {
    EXPECT_EQ(issueSeverityFromRaw(rawValue(severity)), severity);
    EXPECT_EQ(nlohmann::json(severity), std::string(rawValue(severity)));
    EXPECT_EQ(nlohmann::json(std::string(rawValue(severity))).get<IssueSeverity>(), severity);
  }
  for (const char* text : {"Error", "WARNING", "", " note", "fatal error"})
    EXPECT_EQ(issueSeverityFromRaw(text), std::nullopt) << text;
  EXPECT_THROW(nlohmann::json("Error").get<IssueSeverity>(), nlohmann::json::exception);
  EXPECT_LT(IssueSeverity::note, IssueSeverity::warning);
  EXPECT_LT(IssueSeverity::warning, IssueSeverity::error);
}

TEST(ResetKind, LadderRawValuesAndConfirmation) {
  struct Case {
    ResetKind kind;
    const char* raw;
    bool confirm;
  };
  std::vector<Case> ladder = {{ResetKind::resolve, "resolve", false},   {ResetKind::clean, "clean", false},
                              {ResetKind::derivedData, "derivedData", false}, {ResetKind::packages, "packages", false},
                              {ResetKind::spmCache, "spmCache", true},   {ResetKind::killStuck, "killStuck", true}};
  ASSERT_EQ(allResetKinds.size(), ladder.size());
  for (std::size_t i = 0; i < ladder.size(); ++i) {
    EXPECT_EQ(allResetKinds[i], ladder[i].kind);
    EXPECT_EQ(rawValue(ladder[i].kind), ladder[i].raw);
    EXPECT_EQ(resetKindFromRaw(ladder[i].raw), ladder[i].kind);
    EXPECT_EQ(needsConfirmation(ladder[i].kind), ladder[i].confirm) << ladder[i].raw;
  }
  for (const char* text : {"Clean", "derived-data", "", "killstuck"})
    EXPECT_EQ(resetKindFromRaw(text), std::nullopt) << text;
}

TEST(BuildPhase, TitlesAndBusyRange) {
  struct Case {
    BuildPhase phase;
    const char* title;
    bool busy;
  };
  std::vector<Case> phases = {
      {BuildPhase::idle, "Idle", false},
      {BuildPhase::resolvingPackages, "Resolving packages\u2026", true},
      {BuildPhase::building, "Building\u2026", true},
      {BuildPhase::installing, "Installing\u2026", true},
      {BuildPhase::launching, "Launching\u2026", true},
      {BuildPhase::running, "Running", true},
      {BuildPhase::archiving, "Archiving\u2026", true},
      {BuildPhase::succeeded, "Succeeded", false},
      {BuildPhase::failed, "Failed", false},
      {BuildPhase::cancelled, "Stopped", false},
  };
  for (const auto& c : phases) {
    EXPECT_EQ(title(c.phase), c.title);
    EXPECT_EQ(isBusy(c.phase), c.busy) << c.title;
  }
}

}  // namespace
}  // namespace corvale
