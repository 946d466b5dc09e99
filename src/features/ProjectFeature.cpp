#include "features/ProjectFeature.h"

#include "support/StoragePaths.h"

#include <nlohmann/json.hpp>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace corvale {

ProjectFeature::ProjectFeature(const Dependencies& dependencies)
    : m_thumbnailer(dependencies.thumbnailer),
      m_xcodeClient(dependencies.xcodeClient),
      m_simulatorClient(dependencies.simulatorClient),
      m_deviceClient(dependencies.deviceClient),
      m_resetClient(dependencies.resetClient),
      m_slimClient(dependencies.slimClient),
      m_clock(dependencies.clock),
      m_date(dependencies.date),
      m_uuid(dependencies.uuid),
      m_paths(dependencies.paths),
      m_localTime(dependencies.localTime) {}

ProjectFeature::State ProjectFeature::State::make(Project project, SharedRegistry& registry, const Paths& paths) {
  StoragePaths storage{paths};
  State state{
      .project = std::move(project),
      .allProjects = registry.fileStorage<IdentifiedVector<Project>>(storage.projectsFile().string(), {}),
      .projectIcons = registry.inMemory<ProjectIcons>("corvale.projectIcons", {}),
      .slimSettings = registry.fileStorage<SlimSettings>(storage.simulatorsFile().string(), SlimSettings{}),
      .slimStatus = registry.inMemory<SlimStatusMap>("corvale.simulatorSlimStatus", {}),
  };
  state.availableSchemes = state.project.cachedSchemes.value_or(std::vector<std::string>{});
  state.availableConfigurations = state.project.cachedConfigurations.value_or(std::vector<std::string>{});
  return state;
}

std::optional<Simulator> ProjectFeature::State::selectedSimulator() const {
  if (!project.destinationUDID) return std::nullopt;
  const Simulator* simulator = availableSimulators.find(*project.destinationUDID);
  return simulator ? std::optional(*simulator) : std::nullopt;
}

std::optional<Device> ProjectFeature::State::selectedDevice() const {
  if (!project.destinationUDID) return std::nullopt;
  const Device* device = availableDevices.find(*project.destinationUDID);
  return device ? std::optional(*device) : std::nullopt;
}

std::optional<SimulatorSlimStatus> ProjectFeature::State::selectedSlimStatus() const {
  if (!project.destinationUDID) return std::nullopt;
  auto statuses = slimStatus.get();
  auto it = statuses.find(*project.destinationUDID);
  return it == statuses.end() ? std::nullopt : std::optional(it->second);
}

bool ProjectFeature::State::canBuild() const {
  return project.scheme && !project.scheme->empty() && !isBusy(phase) && !isSlimming;
}

Effect<ProjectFeature::Action> ProjectFeature::reduce(State& state, const Action& action) const {
  return std::visit([&](const auto& event) { return on(state, event); }, action);
}

Effect<ProjectFeature::Action> ProjectFeature::configChanged(const Project& project) {
  return E::send(DelegateAction{Delegate{Delegate::ConfigChanged{project}}});
}

// The parent acts on delegate reports; this feature ignores its own.
Effect<ProjectFeature::Action> ProjectFeature::on(State&, const DelegateAction&) const { return E::none(); }

void ProjectFeature::appendLog(State& state, const std::string& line) {
  static constexpr int32_t cap = 120000;
  std::string tail = state.logTail;
  tail += line;
  tail += '\n';
  // Cheap bound first: fewer bytes than the cap means fewer characters too.
  if (tail.size() <= static_cast<std::size_t>(cap)) {
    state.logTail = std::move(tail);
    return;
  }

  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, tail.data(), static_cast<int64_t>(tail.size()), &status);
  std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !characters) {
    utext_close(text);
    state.logTail = std::move(tail);
    return;
  }
  characters->setText(text, status);
  std::vector<int32_t> boundaries;  // byte offsets of character starts
  for (int32_t at = characters->first(); at != icu::BreakIterator::DONE; at = characters->next()) boundaries.push_back(at);
  utext_close(text);
  int64_t count = static_cast<int64_t>(boundaries.size()) - 1;
  if (count > cap) tail.erase(0, static_cast<std::size_t>(boundaries[static_cast<std::size_t>(count - cap)]));
  state.logTail = std::move(tail);
}

void to_json(nlohmann::json& json, const ProjectFeature::State& state) {
  auto optionalDate = [](const std::optional<Date>& date) {
    return date ? nlohmann::json(std::chrono::duration<double>(date->time_since_epoch()).count()) : nlohmann::json();
  };
  json = {
      {"project", state.project},
      {"phase", state.phase},
      {"logTail", state.logTail},
      {"isLogExpanded", state.isLogExpanded},
      {"issues", state.issues},
      {"availableSchemes", state.availableSchemes},
      {"availableConfigurations", state.availableConfigurations},
      {"availableSimulators", state.availableSimulators},
      {"availableDevices", state.availableDevices},
      {"devicesListed", state.devicesListed},
      {"isLoadingMetadata", state.isLoadingMetadata},
      {"startedAt", optionalDate(state.startedAt)},
      {"elapsed", state.elapsed},
      {"lastFinishedAt", optionalDate(state.lastFinishedAt)},
      {"runAfterBuild", state.runAfterBuild},
      {"runProject", state.runProject ? nlohmann::json(*state.runProject) : nlohmann::json()},
      {"pendingReset", state.pendingReset ? nlohmann::json(std::string(rawValue(*state.pendingReset))) : nlohmann::json()},
      {"statusMessage", state.statusMessage ? nlohmann::json(*state.statusMessage) : nlohmann::json()},
      {"iconImageData", state.iconImageData ? nlohmann::json(state.iconImageData->size()) : nlohmann::json()},
      {"runningBundleID", state.runningBundleID ? nlohmann::json(*state.runningBundleID) : nlohmann::json()},
      {"marketingVersion", state.marketingVersion},
      {"buildNumber", state.buildNumber},
      {"isEditingVersion", state.isEditingVersion},
      {"archivePath", state.archivePath ? nlohmann::json(*state.archivePath) : nlohmann::json()},
      {"isArchiving", state.isArchiving},
      {"allProjects", state.allProjects},
      {"slimSettings", state.slimSettings},
      {"slimStatus", state.slimStatus},
      {"isSlimming", state.isSlimming},
  };
}

}  // namespace corvale
