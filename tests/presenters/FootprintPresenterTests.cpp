/*
 * Tests FootprintPresenter::present, which builds an optional section from four inputs: the
 * simulator list, the slim status per simulator ID, the project states and the physical memory
 * size. Only booted simulators become rows. The header sums the footprints of booted, measured
 * simulators against physical memory. Each row carries its memory text, a help line, a
 * reduced-memory mark and the projects aimed at it.
 */
#include "presenters/FootprintPresenter.h"

#include "ProjectStates.h"
#include "support/FormatByteCount.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::ProjectStates;
// 16 GiB, written as 16 << 30 bytes.
constexpr std::uint64_t kPhysical = 16ull << 30;

Simulator simulator(std::string id, std::string name, Simulator::State state = Simulator::State::booted) {
  return Simulator{std::move(id), std::move(name), "iOS 18.2", state, true};
}

TEST(FootprintPresenter, AbsentWithoutABootedSimulator) {
  std::vector<Simulator> list = {simulator("A", "Phone", Simulator::State::booting),
                                 simulator("B", "Pad", Simulator::State::shutdown)};
  // Booting and shut-down simulators are not booted, so the section is absent, just as for an
  // empty list.
  EXPECT_EQ(FootprintPresenter::present(list, {}, {}, kPhysical), std::nullopt);
  EXPECT_EQ(FootprintPresenter::present({}, {}, {}, kPhysical), std::nullopt);
}

TEST(FootprintPresenter, HeaderSumsMeasuredSimulatorsOnly) {
  std::vector<Simulator> list = {simulator("A", "Phone"), simulator("B", "Pad"),
                                 simulator("C", "Off", Simulator::State::shuttingDown)};
  auto unmeasured = FootprintPresenter::present(list, {}, {}, kPhysical);
  ASSERT_TRUE(unmeasured);
  EXPECT_EQ(unmeasured->title, "Simulators");
  // With no footprint measured yet, the summary reads "measuring…" and each row's memory shows an
  // ellipsis.
  EXPECT_EQ(unmeasured->summary, "measuring…");
  EXPECT_EQ(unmeasured->accessibilityLabel, "Booted simulators, measuring…");
  ASSERT_EQ(unmeasured->rows.size(), 2u);
  EXPECT_EQ(unmeasured->rows[0].memory, "…");

  SlimStatusMap statuses;
  statuses["A"].footprint = SimulatorFootprint{140, 1536ll << 20};
  statuses["B"].disabledCount = 3;       // counted services but no footprint: left out of the sum
  statuses["C"].footprint = SimulatorFootprint{1, 1ll << 30};  // not booted: left out
  auto measured = FootprintPresenter::present(list, statuses, {}, kPhysical);
  // Only A's 1536 MiB enters the sum. B has counted services but no footprint, and C has a
  // footprint but is not booted.
  EXPECT_EQ(measured->summary, formatMemoryByteCount(1536ll << 20) + " of " + formatMemoryByteCount(16ll << 30));
  EXPECT_EQ(measured->rows[0].memory, formatMemoryByteCount(1536ll << 20));
  EXPECT_EQ(measured->rows[1].memory, "…");

  // Physical memory beyond the signed range is shown as the largest signed amount.
  auto huge = FootprintPresenter::present(list, statuses, {}, ~0ull);
  EXPECT_EQ(huge->summary, formatMemoryByteCount(1536ll << 20) + " of " +
                               formatMemoryByteCount(std::numeric_limits<std::int64_t>::max()));
}

TEST(FootprintPresenter, RowHelpAndReducedMark) {
  Simulator phone{"A", "Phone", "R", Simulator::State::booted, true};
  struct Case {
    std::optional<SimulatorSlimStatus> status;
    std::string help;
    bool mark;
  };
  // The help line adds "full background services" when the disabled count is 0 and the process
  // count when a footprint exists. When services are off it adds the reduced-memory text with
  // their number. A default or missing status adds nothing, and the mark shows only in the case
  // with 35 services off.
  const Case cases[] = {
      {std::nullopt, "Phone · R", false},
      {SimulatorSlimStatus{}, "Phone · R", false},
      {SimulatorSlimStatus{0, std::nullopt}, "Phone · R · full background services", false},
      {SimulatorSlimStatus{35, SimulatorFootprint{140, 1}},
       "Phone · R · 140 processes · reduced memory, 35 background services off", true},
      {SimulatorSlimStatus{std::nullopt, SimulatorFootprint{12, 1}}, "Phone · R · 12 processes", false},
  };
  for (const auto& c : cases) {
    SlimStatusMap statuses;
    // With no status, A gets no map entry at all, keeping a missing status apart from a default
    // one.
    if (c.status) statuses["A"] = *c.status;
    auto section = FootprintPresenter::present({phone}, statuses, {}, kPhysical);
    EXPECT_EQ(section->rows[0].help, c.help);
    EXPECT_EQ(section->rows[0].showsReducedMark, c.mark) << c.help;
  }
}

TEST(FootprintPresenter, ProjectIconsOfTheSimulatorsTargetsInListOrder) {
  ProjectStates states;
  std::vector<ProjectFeature::State> projects;
  // One, Two and Three target A; the Mac, no-destination and B projects must be skipped, and the
  // order follows this vector.
  projects.push_back(states.make("One", BuildPhase::idle, "A"));
  projects.push_back(states.make("Mac", BuildPhase::idle, Project::macDestinationID));
  projects.push_back(states.make("Two", BuildPhase::idle, "A"));
  projects.push_back(states.make("None"));
  projects.push_back(states.make("Three", BuildPhase::idle, "A"));
  projects.push_back(states.make("Other", BuildPhase::idle, "B"));
  // Two's icon bytes must be carried through to its entry on the row.
  projects[2].iconImageData = Bytes{1, 2, 3};
  auto section = FootprintPresenter::present({simulator("A", "Phone")}, {}, projects, kPhysical);
  ASSERT_EQ(section->rows[0].projects.size(), 3u);
  EXPECT_EQ(section->rows[0].projects[0].name, "One");
  EXPECT_EQ(section->rows[0].projects[1].name, "Two");
  EXPECT_EQ(section->rows[0].projects[1].iconImageData, (Bytes{1, 2, 3}));
  EXPECT_EQ(section->rows[0].projects[2].name, "Three");
}

}  // namespace
}  // namespace corvale
