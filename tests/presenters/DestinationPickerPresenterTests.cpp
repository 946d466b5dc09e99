/*
 * Tests DestinationPickerPresenter, which turns a ProjectFeature::State into the label of the
 * destination button and the picker's list of rows. The rows run None, My Mac, a Devices section,
 * then a Simulators section with either simulators or a message row. The selected destination is
 * matched by ID, and an ID found in no list selects nothing. Simulator rows also carry the
 * slim-status memory figures, and each row lists the other saved projects aimed at that
 * destination.
 */
#include "presenters/DestinationPickerPresenter.h"
#include "presenters/PresenterState.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using testing::presenterProject;
using testing::presenterState;
using Picker = DestinationPickerPresenter;
using Kind = Picker::Row::Kind;

// One device and two simulators, one booted and one shut down, so every row kind and each
// boot-state mark can be checked.
ProjectFeature::State listedState() {
  auto state = presenterState();
  state.availableDevices.append(Device{"DEV-1", "Ann's iPhone", "iOS 18.1"});
  state.availableSimulators.append(testing::simulator("SIM-B", "iPhone 16", "iOS 18.2", Simulator::State::booted));
  state.availableSimulators.append(testing::simulator("SIM-S", "iPad Air", "iOS 17.5", Simulator::State::shutdown));
  return state;
}

TEST(DestinationPickerPresenter, LabelNamesTheChosenDestination) {
  struct Case {
    std::optional<std::string> destination;
    Picker::Label label;
  };
  // An unknown ID such as "GONE" falls back to the same label as no destination, with the last
  // member true in both. Titles join name and OS version with a middle dot, and a simulator's
  // symbol and colour follow its boot state.
  std::vector<Case> cases = {
      {std::nullopt, {std::nullopt, "Choose Destination", true}},
      {Project::macDestinationID, {SymbolMark{"macbook", "purple"}, "My Mac", false}},
      {"DEV-1", {SymbolMark{"iphone", "blue"}, "Ann's iPhone \u00b7 iOS 18.1", false}},
      {"SIM-B", {SymbolMark{"play.circle.fill", "green"}, "iPhone 16 \u00b7 iOS 18.2", false}},
      {"SIM-S", {SymbolMark{"circle", "secondary"}, "iPad Air \u00b7 iOS 17.5", false}},
      {"GONE", {std::nullopt, "Choose Destination", true}},
  };
  for (const auto& c : cases) {
    auto state = listedState();
    state.project.destinationUDID = c.destination;
    EXPECT_EQ(Picker::label(state), c.label) << c.destination.value_or("none");
  }
}

TEST(DestinationPickerPresenter, RowsListNoneMacDevicesAndSimulatorsWithOneSelection) {
  auto state = listedState();
  state.project.destinationUDID = "SIM-S";
  auto rows = Picker::rows(state);
  std::vector<std::tuple<Kind, std::optional<std::string>, std::string, bool>> shape;
  // Each row is reduced to kind, destination, title and selected, so the whole order can be
  // compared in one check.
  for (const auto& row : rows) shape.emplace_back(row.kind, row.destination, row.title, row.selected);
  using T = decltype(shape)::value_type;
  EXPECT_EQ(shape, (std::vector<T>{
                       {Kind::destination, std::nullopt, "None", false},
                       {Kind::destination, Project::macDestinationID, "My Mac", false},
                       {Kind::sectionHeader, std::nullopt, "Devices", false},
                       {Kind::destination, "DEV-1", "Ann's iPhone \u00b7 iOS 18.1", false},
                       {Kind::sectionHeader, std::nullopt, "Simulators", false},
                       {Kind::destination, "SIM-B", "iPhone 16 \u00b7 iOS 18.2", false},
                       {Kind::destination, "SIM-S", "iPad Air \u00b7 iOS 17.5", true},
                   }));
  // The None row has its own mark, unlike the section headers.
  EXPECT_EQ(rows[0].mark, (SymbolMark{"xmark.circle", "secondary"}));

  state.project.destinationUDID.reset();
  // With no destination chosen, the None row is the selected one.
  EXPECT_TRUE(Picker::rows(state)[0].selected);
  state.project.destinationUDID = "GONE";
  // An ID that matches nothing leaves every row unselected, None included.
  for (const auto& row : Picker::rows(state)) EXPECT_FALSE(row.selected) << row.title;
}

TEST(DestinationPickerPresenter, EmptyListsShowTheirMessage) {
  auto state = presenterState();
  state.isLoadingMetadata = true;
  auto rows = Picker::rows(state);
  // Without devices the Devices header is dropped, leaving None, My Mac, the Simulators header and
  // one message row.
  ASSERT_EQ(rows.size(), 4u) << "no Devices section without devices";
  EXPECT_EQ(rows[2].title, "Simulators");
  EXPECT_EQ(rows[3].kind, Kind::message);
  // While metadata is loading the message reads "Loading…"; once loading ends, the empty list gets
  // its own text.
  EXPECT_EQ(rows[3].title, "Loading\u2026");
  state.isLoadingMetadata = false;
  EXPECT_EQ(Picker::rows(state)[3].title, "No simulators found.");
}

TEST(DestinationPickerPresenter, SlimBadgeAndMemoryFollowTheStatusAndTheBootState) {
  auto state = listedState();
  // SIM-B has 12 services off and 1288490189 bytes, shown as "1.2 GB"; SIM-S has 0 off and is shut
  // down.
  state.slimStatus.set({{"SIM-B", {12, SimulatorFootprint{38, 1288490189}}}, {"SIM-S", {0, SimulatorFootprint{3, 1024}}}});
  auto rows = Picker::rows(state);
  // Index 5 is SIM-B and index 6 is SIM-S, in the layout checked above.
  EXPECT_TRUE(rows[5].reducedMemory);
  EXPECT_EQ(rows[5].memory, "1.2 GB");
  EXPECT_FALSE(rows[6].reducedMemory) << "nothing switched off";
  EXPECT_FALSE(rows[6].memory) << "not booted";

  // Shutting SIM-B down keeps the reduced mark, which follows the disabled count, but hides
  // memory, which needs a booted simulator.
  state.availableSimulators.find("SIM-B")->state = Simulator::State::shutdown;
  rows = Picker::rows(state);
  EXPECT_TRUE(rows[5].reducedMemory);
  EXPECT_FALSE(rows[5].memory);
}

TEST(DestinationPickerPresenter, ConflictIconsShowTheFirstFiveOtherProjects) {
  auto state = listedState();
  state.project.destinationUDID = "SIM-B";
  // Saved holds the current project, seven others on SIM-B and one on the device. The current
  // project is left out of the conflicts, since the shown names start at P1.
  IdentifiedVector<Project> saved;
  saved.append(state.project);
  std::vector<std::string> names;
  for (int i = 1; i <= 7; ++i) {
    Project other = presenterProject("P" + std::to_string(i));
    other.destinationUDID = "SIM-B";
    saved.append(other);
    names.push_back(other.name);
  }
  Project onDevice = presenterProject("OnDevice");
  onDevice.destinationUDID = "DEV-1";
  saved.append(onDevice);
  state.allProjects.set(saved);

  auto rows = Picker::rows(state);
  std::vector<std::string> shown;
  for (const auto& app : rows[5].conflicts) shown.push_back(app.name);
  // Only the first five other projects, in saved order, are shown, so P6 and P7 are cut.
  EXPECT_EQ(shown, std::vector<std::string>(names.begin(), names.begin() + 5));
  ASSERT_EQ(rows[3].conflicts.size(), 1u);
  EXPECT_EQ(rows[3].conflicts[0].name, "OnDevice");
  // No project is aimed at SIM-S, so its row shows no icons.
  EXPECT_TRUE(rows[6].conflicts.empty());
}

}  // namespace
}  // namespace corvale
