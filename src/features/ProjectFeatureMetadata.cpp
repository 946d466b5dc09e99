// Schemes, configurations, simulators, devices and the icon: loading them, filling in what the project lacks,
// and recording the user's choices.
#include "features/ProjectFeature.h"

#include "models/SlimCategory.h"
#include "support/ProjectIcon.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unicode/unistr.h>

namespace corvale {

namespace {

using Action = ProjectFeature::Action;

constexpr int iconPixelSize = 128;

bool containsDebug(const std::string& name) {
  icu::UnicodeString folded = icu::UnicodeString::fromUTF8(name);
  folded.foldCase();
  return folded.indexOf(icu::UnicodeString(u"debug")) >= 0;
}

// The configuration a project falls back to: the first one that reads as a debug configuration, else the first.
const std::string& preferredConfiguration(const std::vector<std::string>& configurations) {
  auto debug = std::find_if(configurations.begin(), configurations.end(), containsDebug);
  return debug != configurations.end() ? *debug : configurations.front();
}

std::optional<Bytes> thumbnailOf(const std::shared_ptr<const ImageThumbnailer>& thumbnailer, const std::string& path) {
  if (!thumbnailer) return std::nullopt;
  return ProjectIcon::thumbnail(*thumbnailer, path, iconPixelSize);
}

}  // namespace

Effect<Action> ProjectFeature::on(State& state, const OnAppear&) const {
  std::vector<E> effects;
  if (state.availableSchemes.empty() || !state.project.cachedConfigurations) {
    state.isLoadingMetadata = true;
    effects.push_back(loadListingEffect(state.project));
  }
  if (state.availableSimulators.empty()) effects.push_back(loadSimulatorsEffect());
  if (state.availableDevices.empty()) effects.push_back(loadDevicesEffect());
  if (!state.iconImageData) effects.push_back(loadIconEffect(state.project));
  if (state.isLogExpanded) effects.push_back(startLogRefresh(state.project.id));
  return E::merge(std::move(effects));
}

Effect<Action> ProjectFeature::on(State& state, const RefreshMetadataTapped&) const {
  state.isLoadingMetadata = true;
  return reloadMetadata(state.project);
}

Effect<Action> ProjectFeature::on(State& state, const LoadIcon&) const {
  if (state.iconImageData) return E::none();
  return loadIconEffect(state.project);
}

Effect<Action> ProjectFeature::reloadMetadata(const Project& project) const {
  return E::merge({loadListingEffect(project), loadSimulatorsEffect(), loadDevicesEffect()});
}

Effect<Action> ProjectFeature::loadListingEffect(const Project& project) const {
  return E::run([xcode = m_xcodeClient, project](const Send<Action>& send) {
    auto listing = xcode.listing(project, send.token());
    if (listing) send(ListingResponse{listing->schemes, listing->configurations});
    else send(MetadataFailed{listing.error().description()});
  });
}

Effect<Action> ProjectFeature::loadSimulatorsEffect() const {
  return E::run([simulators = m_simulatorClient](const Send<Action>& send) {
    auto list = simulators.list(send.token());
    if (list) send(SimulatorsResponse{std::move(*list)});
    else send(MetadataFailed{list.error().description()});
  });
}

Effect<Action> ProjectFeature::loadDevicesEffect() const {
  return E::run([devices = m_deviceClient](const Send<Action>& send) {
    // A failed device listing is not worth a message: the list keeps what it had.
    if (auto list = devices.list(send.token())) send(DevicesResponse{std::move(*list)});
  });
}

Effect<Action> ProjectFeature::loadIconEffect(const Project& project) const {
  return E::run([thumbnailer = m_thumbnailer, project](const Send<Action>& send) {
    std::error_code error;
    if (project.iconPath && std::filesystem::exists(*project.iconPath, error)) {
      send(IconLoaded{project.iconPath, thumbnailOf(thumbnailer, *project.iconPath)});
      return;
    }
    if (auto found = ProjectIcon::find(project.path)) {
      send(IconLoaded{found->string(), thumbnailOf(thumbnailer, found->string())});
      return;
    }
    send(IconLoaded{std::nullopt, std::nullopt});
  });
}

Effect<Action> ProjectFeature::on(State& state, const ListingResponse& response) const {
  state.isLoadingMetadata = false;
  state.availableSchemes = response.schemes;
  state.availableConfigurations = response.configurations;

  Project& project = state.project;
  bool changed = false;
  if (project.cachedSchemes != response.schemes) {
    project.cachedSchemes = response.schemes;
    changed = true;
  }
  if (project.cachedConfigurations != response.configurations) {
    project.cachedConfigurations = response.configurations;
    changed = true;
  }
  if ((!project.scheme || project.scheme->empty()) && !response.schemes.empty()) {
    project.scheme = response.schemes.front();
    changed = true;
  }
  const auto& configurations = response.configurations;
  if (!configurations.empty() &&
      std::find(configurations.begin(), configurations.end(), project.configuration) == configurations.end()) {
    project.configuration = preferredConfiguration(configurations);
    changed = true;
  }
  return changed ? configChanged(project) : E::none();
}

Effect<Action> ProjectFeature::on(State& state, const SimulatorsResponse& response) const {
  state.availableSimulators = {};
  for (const auto& simulator : response.simulators) state.availableSimulators.append(simulator);  // first of an id wins

  std::vector<E> effects;
  effects.push_back(loadSlimStatus(response.simulators));
  if (!state.project.destinationUDID && !response.simulators.empty()) {
    const auto& simulators = response.simulators;
    auto booted = std::find_if(simulators.begin(), simulators.end(),
                               [](const Simulator& s) { return s.state == Simulator::State::booted; });
    state.project.destinationUDID = (booted != simulators.end() ? *booted : simulators.front()).id;
    effects.push_back(configChanged(state.project));
  }
  return E::merge(std::move(effects));
}

Effect<Action> ProjectFeature::on(State& state, const DevicesResponse& response) const {
  state.availableDevices = {};
  for (const auto& device : response.devices) state.availableDevices.append(device);
  state.devicesListed = true;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const MetadataFailed& failed) const {
  state.isLoadingMetadata = false;
  state.statusMessage = failed.message;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const IconLoaded& loaded) const {
  state.iconImageData = loaded.data;
  // Without data the map keeps an earlier icon of this project.
  if (loaded.data) storeIcon(state, *loaded.data);
  if (loaded.path == state.project.iconPath) return E::none();
  state.project.iconPath = loaded.path;
  return configChanged(state.project);
}

void ProjectFeature::storeIcon(State& state, const Bytes& data) {
  state.projectIcons.withLock([&](ProjectIcons& icons) { icons[state.project.id] = data; });
}

// The four choices report even an unchanged value: the root saves whatever the user last confirmed.
Effect<Action> ProjectFeature::on(State& state, const SchemeSelected& selected) const {
  state.project.scheme = selected.scheme;
  return configChanged(state.project);
}

Effect<Action> ProjectFeature::on(State& state, const ConfigurationSelected& selected) const {
  state.project.configuration = selected.configuration;
  return configChanged(state.project);
}

Effect<Action> ProjectFeature::on(State& state, const SimulatorSelected& selected) const {
  state.project.destinationUDID = selected.udid;
  return configChanged(state.project);
}

Effect<Action> ProjectFeature::on(State& state, const AttachToggled& toggled) const {
  state.project.attachOnRun = toggled.attach;
  return configChanged(state.project);
}

Effect<Action> ProjectFeature::loadSlimStatus(const std::vector<Simulator>& simulators) const {
  std::vector<std::string> ids;
  for (const auto& simulator : simulators) {
    auto major = simulator.runtimeMajorVersion();
    if (simulator.state == Simulator::State::booted && major && *major >= 18) ids.push_back(simulator.id);
  }
  if (ids.empty()) return E::none();
  return E::run([slim = m_slimClient, ids](const Send<Action>& send) {
    auto footprints = slim.measure(ids, send.token());
    const auto& catalogue = SlimCategory::allLabels();
    SlimStatusMap statuses;
    for (const auto& id : ids) {
      auto disabled = slim.readDisabled(id, send.token());
      if (!disabled) continue;  // keeps whatever the map knew of it
      int count = static_cast<int>(std::count_if(disabled->begin(), disabled->end(),
                                                 [&](const std::string& label) { return catalogue.contains(label); }));
      auto footprint = footprints.find(id);
      statuses[id] = SimulatorSlimStatus{
          count, footprint == footprints.end() ? std::nullopt : std::optional(footprint->second)};
    }
    send(SlimStatusLoaded{std::move(statuses)});
  });
}

void ProjectFeature::mergeSlimStatus(SlimStatusMap& statuses, const SlimStatusMap& loaded) {
  for (const auto& [udid, status] : loaded) statuses[udid] = status;
}

}  // namespace corvale
