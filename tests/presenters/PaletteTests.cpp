#include "presenters/Palette.h"
#include "presenters/SymbolTable.h"

#include <gtest/gtest.h>
#include <set>

namespace corvale {
namespace {

TEST(Palette, PhaseColours) {
  const std::pair<BuildPhase, std::string_view> table[] = {
      {BuildPhase::idle, "gray"},          {BuildPhase::resolvingPackages, "blue"}, {BuildPhase::building, "blue"},
      {BuildPhase::installing, "blue"},    {BuildPhase::launching, "blue"},         {BuildPhase::running, "green"},
      {BuildPhase::archiving, "purple"},   {BuildPhase::succeeded, "green"},        {BuildPhase::failed, "red"},
      {BuildPhase::cancelled, "orange"},
  };
  for (auto [phase, colour] : table) EXPECT_EQ(Palette::phaseColour(phase), colour) << caseName(phase);
}

TEST(Palette, SeverityMarksUseKnownSymbols) {
  EXPECT_EQ(Palette::severityMark(IssueSeverity::error), (SymbolMark{"xmark.octagon.fill", "red"}));
  EXPECT_EQ(Palette::severityMark(IssueSeverity::warning), (SymbolMark{"exclamationmark.triangle.fill", "yellow"}));
  EXPECT_EQ(Palette::severityMark(IssueSeverity::note), (SymbolMark{"info.circle", "gray"}));
  for (auto severity : {IssueSeverity::note, IssueSeverity::warning, IssueSeverity::error})
    EXPECT_TRUE(SymbolTable::fileFor(Palette::severityMark(severity).symbol));
}

TEST(SymbolTable, NamesAreUniqueAndResolve) {
  auto names = SymbolTable::names();
  std::set<std::string_view> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (auto name : names) EXPECT_TRUE(SymbolTable::fileFor(name)) << name;
  EXPECT_FALSE(SymbolTable::fileFor("no.such.symbol"));
  EXPECT_FALSE(SymbolTable::fileFor(""));
}

}  // namespace
}  // namespace corvale
