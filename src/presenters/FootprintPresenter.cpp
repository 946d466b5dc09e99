/*
 * Builds the booted-simulators memory section. It keeps only booted simulators and sums their
 * measured footprints against physical memory for the summary. It then makes one row per booted
 * simulator with its memory, a reduced-memory mark, help text and the icons of projects aimed at
 * it. Footprints come from the slim-status map keyed by simulator id, and a missing entry or
 * missing footprint reads as unmeasured.
 */
#include "presenters/FootprintPresenter.h"

#include "support/FormatByteCount.h"

#include <algorithm>
#include <limits>

namespace corvale::FootprintPresenter {
namespace {

std::optional<SimulatorSlimStatus> statusOf(const SlimStatusMap& slimStatus, const std::string& udid) {
  auto it = slimStatus.find(udid);
  // Returns a copy of the entry wrapped in an optional; an id absent from the map gives none.
  return it == slimStatus.end() ? std::nullopt : std::optional(it->second);
}

}  // namespace

std::vector<Simulator> bootedSimulators(const std::vector<Simulator>& simulators) {
  std::vector<Simulator> booted;
  std::copy_if(simulators.begin(), simulators.end(), std::back_inserter(booted),
               [](const Simulator& simulator) { return simulator.state == Simulator::State::booted; });
  return booted;
}

std::string memorySummary(const std::vector<Simulator>& booted, const SlimStatusMap& slimStatus,
                          std::uint64_t physicalMemory) {
  bool measured = false;
  std::int64_t sum = 0;
  for (const auto& simulator : booted) {
    auto status = statusOf(slimStatus, simulator.id);
    // Simulators with no footprint are skipped, so the sum covers only measured ones; a single
    // measured simulator is enough to replace "measuring…".
    if (!status || !status->footprint) continue;
    measured = true;
    sum += status->footprint->bytes;
  }
  if (!measured) return "measuring…";
  // Clamped to the largest int64 before the signed cast, so a very large unsigned value cannot
  // turn negative.
  auto physical = static_cast<std::int64_t>(
      std::min<std::uint64_t>(physicalMemory, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
  return formatMemoryByteCount(sum) + " of " + formatMemoryByteCount(physical);
}

std::string rowHelp(const Simulator& simulator, const std::optional<SimulatorSlimStatus>& status) {
  std::string help = simulator.name + " · " + simulator.runtimeName;
  if (status && status->footprint) help += " · " + std::to_string(status->footprint->processes) + " processes";
  if (status && status->disabledCount) {
    // A count of zero or less reads as full services; one or more reads as reduced, with the count
    // shown.
    if (*status->disabledCount < 1) help += " · full background services";
    else help += " · reduced memory, " + std::to_string(*status->disabledCount) + " background services off";
  }
  return help;
}

std::optional<FootprintSectionPresentation> present(const std::vector<Simulator>& simulators,
                                                    const SlimStatusMap& slimStatus,
                                                    const std::vector<ProjectFeature::State>& projects,
                                                    std::uint64_t physicalMemory) {
  auto booted = bootedSimulators(simulators);
  if (booted.empty()) return std::nullopt;
  FootprintSectionPresentation section;
  section.summary = memorySummary(booted, slimStatus, physicalMemory);
  section.accessibilityLabel = "Booted simulators, " + section.summary;
  for (const auto& simulator : booted) {
    auto status = statusOf(slimStatus, simulator.id);
    FootprintRowPresentation row;
    row.id = simulator.id;
    row.name = simulator.name;
    row.showsReducedMark = status && status->disabledCount && *status->disabledCount >= 1;
    // A simulator lists one icon for each project whose destination is that simulator, in project
    // order.
    for (const auto& project : projects)
      if (project.project.destinationUDID && *project.project.destinationUDID == simulator.id)
        row.projects.push_back({project.id(), project.project.name, project.iconImageData});
    // An unmeasured simulator shows "…" in place of a size.
    row.memory = status && status->footprint ? formatMemoryByteCount(status->footprint->bytes) : "…";
    row.help = rowHelp(simulator, status);
    section.rows.push_back(std::move(row));
  }
  return section;
}

}  // namespace corvale::FootprintPresenter
