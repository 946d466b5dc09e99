/*
 * Turns a project's state into the destination button's label and the popover's rows. The label
 * tries My Mac first, then the selected device, then the selected simulator, and otherwise shows a
 * secondary "Choose Destination" prompt. Rows come in a fixed order: None, My Mac, a Devices
 * section only when devices exist, then a Simulators section that is always present. A row is
 * selected when its id equals the project's destinationUDID.
 */
#include "presenters/DestinationPickerPresenter.h"

#include "support/FormatByteCount.h"

namespace corvale {

namespace {

const SymbolMark macMark{"macbook", "purple"};
const SymbolMark deviceMark{"iphone", "blue"};

DestinationPickerPresenter::Row section(std::string title) {
  DestinationPickerPresenter::Row row;
  row.kind = DestinationPickerPresenter::Row::Kind::sectionHeader;
  row.title = std::move(title);
  return row;
}

std::vector<ProjectDetailPresenter::ConflictApp> firstConflicts(const ProjectFeature::State& state,
                                                                const std::string& id) {
  auto apps = ProjectDetailPresenter::conflictApps(state, id);
  // Keeps only the first maxConflictIcons apps, so with seven conflicts the last two are dropped.
  if (apps.size() > DestinationPickerPresenter::maxConflictIcons)
    apps.resize(DestinationPickerPresenter::maxConflictIcons);
  return apps;
}

}  // namespace

std::string DestinationPickerPresenter::simulatorTitle(const Simulator& simulator) {
  return simulator.name + " \u00b7 " + simulator.runtimeName;
}

DestinationPickerPresenter::Label DestinationPickerPresenter::label(const ProjectFeature::State& state) {
  // Checked first, so a Mac destination wins over any selected device or simulator.
  if (state.project.isMacDestination()) return {macMark, "My Mac", false};
  if (auto device = state.selectedDevice()) return {deviceMark, device->displayName(), false};
  if (auto simulator = state.selectedSimulator())
    return {simulatorStateMark(simulator->state), simulatorTitle(*simulator), false};
  return {std::nullopt, "Choose Destination", true};
}

std::vector<DestinationPickerPresenter::Row> DestinationPickerPresenter::rows(const ProjectFeature::State& state) {
  const auto& chosen = state.project.destinationUDID;
  std::vector<Row> rows;

  Row none;
  none.mark = {"xmark.circle", "secondary"};
  none.title = "None";
  // The None row sends no destination and is selected whenever destinationUDID is empty.
  none.selected = !chosen;
  rows.push_back(none);

  Row mac;
  mac.destination = Project::macDestinationID;
  mac.mark = macMark;
  mac.title = "My Mac";
  mac.selected = state.project.isMacDestination();
  rows.push_back(mac);

  if (!state.availableDevices.empty()) {
    rows.push_back(section("Devices"));
    for (const auto& device : state.availableDevices) {
      Row row;
      row.destination = device.id;
      row.mark = deviceMark;
      row.title = device.displayName();
      row.selected = chosen == device.id;
      row.conflicts = firstConflicts(state, device.id);
      rows.push_back(std::move(row));
    }
  }

  rows.push_back(section("Simulators"));
  if (state.availableSimulators.empty()) {
    Row message;
    message.kind = Row::Kind::message;
    // While metadata is loading, an empty list reads as loading rather than as having no
    // simulators.
    message.title = state.isLoadingMetadata ? "Loading\u2026" : "No simulators found.";
    rows.push_back(message);
  }
  auto statuses = state.slimStatus.get();
  for (const auto& simulator : state.availableSimulators) {
    Row row;
    row.destination = simulator.id;
    row.mark = simulatorStateMark(simulator.state);
    row.title = simulatorTitle(simulator);
    row.selected = chosen == simulator.id;
    if (auto status = statuses.find(simulator.id); status != statuses.end()) {
      // The capsule shows only when the status reports at least one disabled service; an absent
      // count or a zero leaves it off.
      row.reducedMemory = status->second.disabledCount && *status->second.disabledCount >= 1;
      // Memory shows only for a booted simulator with a measured footprint; a footprint reported
      // for a simulator in any other state is ignored.
      if (simulator.state == Simulator::State::booted && status->second.footprint)
        row.memory = formatMemoryByteCount(status->second.footprint->bytes);
    }
    row.conflicts = firstConflicts(state, simulator.id);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace corvale
