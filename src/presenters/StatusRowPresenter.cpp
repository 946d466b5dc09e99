/*
 * Derives the status row and the simulator control states from one project state. The reduce and
 * restore items reuse ProjectDetailPresenter::canSlim, so the menu agrees with the detail pane.
 * footprintSummary joins whatever slim facts are known.
 */
#include "presenters/StatusRowPresenter.h"

#include "presenters/ProjectDetailPresenter.h"
#include "support/FormatByteCount.h"
#include "support/FormatDuration.h"

#include <vector>

namespace corvale {

StatusRowPresenter::Row StatusRowPresenter::row(const ProjectFeature::State& state) {
  Row row;
  row.mark = phaseMark(state.phase);
  row.pulsing = isBusy(state.phase);
  row.title = std::string(title(state.phase));
  // Elapsed time shows while busy, and afterwards only when some time was recorded.
  if (isBusy(state.phase) || state.elapsed > 0) row.elapsed = formatDuration(state.elapsed);
  for (const auto& issue : state.issues) {
    // Notes are counted in neither total.
    if (issue.severity == IssueSeverity::error) ++row.errors;
    if (issue.severity == IssueSeverity::warning) ++row.warnings;
  }
  row.message = state.statusMessage;
  return row;
}

StatusRowPresenter::SimulatorControls StatusRowPresenter::simulatorControls(const ProjectFeature::State& state) {
  SimulatorControls controls;
  auto simulator = state.selectedSimulator();
  // Boot is offered for any selected simulator that is not already booted.
  controls.bootEnabled = simulator && simulator->state != Simulator::State::booted;
  controls.maintenanceEnabled = simulator.has_value();
  if (auto status = state.selectedSlimStatus()) controls.summary = footprintSummary(*status);
  controls.reduceEnabled = controls.restoreEnabled = ProjectDetailPresenter::canSlim(state);
  return controls;
}

std::optional<std::string> StatusRowPresenter::footprintSummary(const SimulatorSlimStatus& status) {
  std::vector<std::string> parts;
  if (status.disabledCount) {
    // A count below 1 reads as full background services.
    if (*status.disabledCount < 1) parts.push_back("Full background services");
    else parts.push_back("Reduced memory \u2014 " + std::to_string(*status.disabledCount) + " background services off");
  }
  if (status.footprint)
    parts.push_back(std::to_string(status.footprint->processes) + " processes, " +
                    formatMemoryByteCount(status.footprint->bytes));
  // With only a footprint of 38 processes, the summary is "38 processes, " followed by the
  // formatted bytes. Two parts are joined with " · " between them.
  if (parts.empty()) return std::nullopt;
  std::string summary = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) summary += " \u00b7 " + parts[i];
  return summary;
}

}  // namespace corvale
