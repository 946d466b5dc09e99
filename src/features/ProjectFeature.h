#pragma once

#include "clients/DeviceClient.h"
#include "clients/ResetClient.h"
#include "clients/SimulatorClient.h"
#include "clients/SlimClient.h"
#include "clients/XcodeClient.h"
#include "features/IssueList.h"
#include "models/BuildEvent.h"
#include "models/BuildIssue.h"
#include "models/BuildPhase.h"
#include "models/Device.h"
#include "models/Project.h"
#include "models/ResetKind.h"
#include "models/SimulatorSlimStatus.h"
#include "models/Simulator.h"
#include "models/SlimPlan.h"
#include "models/SlimSettings.h"
#include "features/Dependencies.h"
#include "runtime/Effect.h"
#include "runtime/IdentifiedVector.h"
#include "runtime/ImmutableString.h"
#include "runtime/Shared.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace corvale {

using Bytes = std::vector<std::uint8_t>;
using ProjectIcons = std::map<UUID, Bytes>;
using SlimStatusMap = std::map<std::string, SimulatorSlimStatus>;

// The per-project workspace: scheme, configuration and destination, Build, Build & Run, Stop, Archive, install
// and launch, the reset ladder, simulator maintenance, version editing, the log console and the issues list.
class ProjectFeature {
 public:
  // The lists read again before a start refuses a destination neither of them names: the simulators, and the
  // devices when the simulators don't name it (listing them takes seconds). Nothing where a listing failed or ran
  // out of time: the whole reading ends after `limit` on `clock`, as a wedged device service can keep xctrace
  // from ever answering.
  struct FreshLists {
    static constexpr Duration limit = std::chrono::seconds(20);
    std::optional<std::vector<Simulator>> simulators;
    std::optional<std::vector<Device>> devices;
    static FreshLists read(const SimulatorClient& simulators, const DeviceClient& devices,
                           const std::string& destination, Clock& clock, std::stop_token token);
  };
  // Which of those listings answered.
  struct Relisting {
    bool simulators = false;
    bool devices = false;
    bool operator==(const Relisting&) const = default;
  };

  // What a start to a destination meets. The refusals describe themselves (`refusalText`).
  enum class StartCheck { passes, noScheme, slimming, listAgain, destinationGone };
  static std::string refusalText(StartCheck check);

  struct State {
    Project project;
    BuildPhase phase = BuildPhase::idle;
    ImmutableString logTail;
    bool isLogExpanded = false;
    IssueList issues;
    std::vector<std::string> availableSchemes;
    std::vector<std::string> availableConfigurations;
    IdentifiedVector<Simulator> availableSimulators;
    IdentifiedVector<Device> availableDevices;
    // A device listing has answered: until then a destination missing from the lists may be a device.
    bool devicesListed = false;
    bool isLoadingMetadata = false;
    std::optional<Date> startedAt;
    double elapsed = 0;
    std::optional<Date> lastFinishedAt;
    bool runAfterBuild = false;
    // The project as the Build & Run in flight was built: its install, launch and Stop go there, whatever is picked
    // meanwhile.
    std::optional<Project> runProject;
    std::optional<ResetKind> pendingReset;
    std::optional<std::string> statusMessage;
    std::optional<Bytes> iconImageData;
    std::optional<std::string> runningBundleID;
    std::string marketingVersion;
    std::string buildNumber;
    bool isEditingVersion = false;
    std::optional<std::string> archivePath;
    bool isArchiving = false;
    Shared<IdentifiedVector<Project>> allProjects;
    Shared<ProjectIcons> projectIcons;
    Shared<SlimSettings> slimSettings;
    Shared<SlimStatusMap> slimStatus;
    bool isSlimming = false;

    // The initial state of one saved project: the shared values attached to their keys in `registry`, the
    // cached lists shown at once. Starts no effect.
    static State make(Project project, SharedRegistry& registry, const Paths& paths);

    UUID id() const { return project.id; }
    std::optional<Simulator> selectedSimulator() const;
    std::optional<Device> selectedDevice() const;
    std::optional<SimulatorSlimStatus> selectedSlimStatus() const;
    bool canBuild() const;
    // `relisted`: what a fresh listing for this start answered; nothing while only the held lists are known.
    StartCheck startCheck(const std::optional<std::string>& destination, std::optional<Relisting> relisted) const;

    bool operator==(const State&) const = default;
  };

  struct Delegate {
    struct ConfigChanged {
      Project project;
      bool operator==(const ConfigChanged&) const = default;
    };
    std::variant<ConfigChanged> value;
    bool operator==(const Delegate&) const = default;
  };

  // Action cases, named as events.
  struct ListingResponse { std::vector<std::string> schemes; std::vector<std::string> configurations; bool operator==(const ListingResponse&) const = default; };
  struct SimulatorsResponse { std::vector<Simulator> simulators; bool operator==(const SimulatorsResponse&) const = default; };
  struct DevicesResponse { std::vector<Device> devices; bool operator==(const DevicesResponse&) const = default; };
  struct MetadataFailed { std::string message; bool operator==(const MetadataFailed&) const = default; };
  struct IconLoaded { std::optional<std::string> path; std::optional<Bytes> data; bool operator==(const IconLoaded&) const = default; };
  struct SchemeSelected { std::string scheme; bool operator==(const SchemeSelected&) const = default; };
  struct ConfigurationSelected { std::string configuration; bool operator==(const ConfigurationSelected&) const = default; };
  struct SimulatorSelected { std::optional<std::string> udid; bool operator==(const SimulatorSelected&) const = default; };
  struct AttachToggled { bool attach; bool operator==(const AttachToggled&) const = default; };
  struct BuildEventReceived { BuildEvent event; bool operator==(const BuildEventReceived&) const = default; };
  struct IssueFound { BuildIssue issue; bool operator==(const IssueFound&) const = default; };
  struct RunStarted { std::string bundleID; bool operator==(const RunStarted&) const = default; };
  struct PipelineFailed { std::string message; bool operator==(const PipelineFailed&) const = default; };
  struct SlimProgress { std::string message; bool operator==(const SlimProgress&) const = default; };
  struct SlimFinished { std::string message; bool operator==(const SlimFinished&) const = default; };
  struct SlimFailed { std::string message; bool operator==(const SlimFailed&) const = default; };
  struct SlimStatusLoaded { SlimStatusMap statuses; bool operator==(const SlimStatusLoaded&) const = default; };
  struct SimulatorNeedsInferred { std::vector<std::string> needs; bool operator==(const SimulatorNeedsInferred&) const = default; };
  struct ResetTapped { ResetKind kind; bool operator==(const ResetTapped&) const = default; };
  struct ResetResponse { std::string summary; bool operator==(const ResetResponse&) const = default; };
  struct ResetFailed { std::string message; bool operator==(const ResetFailed&) const = default; };
  struct IssueTapped { UUID id; bool operator==(const IssueTapped&) const = default; };
  struct SetLogExpanded { bool expanded; bool operator==(const SetLogExpanded&) const = default; };
  struct LogTailLoaded { std::string text; bool operator==(const LogTailLoaded&) const = default; };
  struct VersionsResponse { std::string marketing; std::string build; bool operator==(const VersionsResponse&) const = default; };
  struct MarketingVersionChanged { std::string text; bool operator==(const MarketingVersionChanged&) const = default; };
  struct BuildNumberChanged { std::string text; bool operator==(const BuildNumberChanged&) const = default; };
  struct VersionSaveFailed { std::string message; bool operator==(const VersionSaveFailed&) const = default; };
  // The texts that were written, so the status names them even when the fields changed meanwhile.
  struct VersionSaved { std::string marketing; std::string build; bool operator==(const VersionSaved&) const = default; };
  struct DelegateAction { Delegate delegate; bool operator==(const DelegateAction&) const = default; };
  // The lists were read again for a Build (run false) or Build & Run to `destination`; they reached the state
  // before this. Nothing starts when another destination, or none, is chosen by now.
  struct DestinationListed {
    bool run;
    Relisting listed;
    std::string destination;
    bool operator==(const DestinationListed&) const = default;
  };
  // An agent's start reads the lists again on a thread of its own, with `reading`'s token: whatever ends the
  // window's reading (Stop, Archive, a start that passes, a newer reading) stops it too. It ends nothing itself.
  // The agent stops `reading` once it is done with the lists.
  struct AgentReadingLists {
    std::stop_source reading;
    bool operator==(const AgentReadingLists&) const = default;
  };
#define CORVALE_EVENT(Name) struct Name { bool operator==(const Name&) const = default; }
  CORVALE_EVENT(OnAppear);
  CORVALE_EVENT(ViewDisappeared);
  CORVALE_EVENT(RefreshMetadataTapped);
  CORVALE_EVENT(LoadIcon);
  CORVALE_EVENT(BuildTapped);
  CORVALE_EVENT(BuildAndRunTapped);
  CORVALE_EVENT(StopTapped);
  CORVALE_EVENT(InstallFinished);
  CORVALE_EVENT(LaunchFinished);
  CORVALE_EVENT(RunFinished);
  CORVALE_EVENT(Tick);
  CORVALE_EVENT(BootSimulatorTapped);
  CORVALE_EVENT(OpenSimulatorAppTapped);
  CORVALE_EVENT(EraseSimulatorTapped);
  CORVALE_EVENT(SlimSimulatorTapped);
  CORVALE_EVENT(RestoreSimulatorTapped);
  CORVALE_EVENT(ResetConfirmed);
  CORVALE_EVENT(ResetCancelled);
  CORVALE_EVENT(OpenInXcodeTapped);
  CORVALE_EVENT(ClearLogTapped);
  CORVALE_EVENT(RefreshLogTail);
  CORVALE_EVENT(ArchiveTapped);
  CORVALE_EVENT(EditVersionTapped);
  CORVALE_EVENT(SaveVersionTapped);
  CORVALE_EVENT(CancelVersionEdit);
#undef CORVALE_EVENT

  using Action = std::variant<
      ListingResponse, SimulatorsResponse, DevicesResponse, MetadataFailed, IconLoaded, SchemeSelected,
      ConfigurationSelected, SimulatorSelected, AttachToggled, BuildEventReceived, IssueFound, RunStarted,
      PipelineFailed, SlimProgress, SlimFinished, SlimFailed, SlimStatusLoaded, SimulatorNeedsInferred, ResetTapped,
      ResetResponse, ResetFailed, IssueTapped, SetLogExpanded, LogTailLoaded, VersionsResponse,
      MarketingVersionChanged, BuildNumberChanged, VersionSaveFailed, DelegateAction, OnAppear, ViewDisappeared,
      RefreshMetadataTapped, LoadIcon, BuildTapped, BuildAndRunTapped, StopTapped, InstallFinished, LaunchFinished,
      RunFinished, Tick, BootSimulatorTapped, OpenSimulatorAppTapped, EraseSimulatorTapped, SlimSimulatorTapped,
      RestoreSimulatorTapped, ResetConfirmed, ResetCancelled, OpenInXcodeTapped, ClearLogTapped, RefreshLogTail,
      ArchiveTapped, EditVersionTapped, SaveVersionTapped, VersionSaved, CancelVersionEdit, DestinationListed,
      AgentReadingLists>;

  // Effects of one project never cancel another's: every id carries the project id.
  struct CancelIDs {
    static CancelID build(const UUID& id) { return {"ProjectFeature.build", id.uuidString()}; }
    static CancelID timer(const UUID& id) { return {"ProjectFeature.timer", id.uuidString()}; }
    static CancelID logRefresh(const UUID& id) { return {"ProjectFeature.logRefresh", id.uuidString()}; }
    static CancelID slim(const UUID& id) { return {"ProjectFeature.slim", id.uuidString()}; }
    static CancelID prepare(const UUID& id) { return {"ProjectFeature.prepare", id.uuidString()}; }
    // The lists read again before a start: a newer start, a start that passes, Archive and Stop end it.
    static CancelID relist(const UUID& id) { return {"ProjectFeature.relist", id.uuidString()}; }
  };

  explicit ProjectFeature(const Dependencies& dependencies);

  Effect<Action> reduce(State& state, const Action& action) const;

  // Appends one status line to the console text, keeping its last 120000 characters.
  static void appendLog(State& state, const std::string& line);

 private:
  using E = Effect<Action>;

  // One handler per case; the reduce() dispatch fails to compile when a case has none.
  E on(State&, const ListingResponse&) const;
  E on(State&, const SimulatorsResponse&) const;
  E on(State&, const DevicesResponse&) const;
  E on(State&, const MetadataFailed&) const;
  E on(State&, const IconLoaded&) const;
  E on(State&, const SchemeSelected&) const;
  E on(State&, const ConfigurationSelected&) const;
  E on(State&, const SimulatorSelected&) const;
  E on(State&, const AttachToggled&) const;
  E on(State&, const BuildEventReceived&) const;
  E on(State&, const IssueFound&) const;
  E on(State&, const RunStarted&) const;
  E on(State&, const PipelineFailed&) const;
  E on(State&, const SlimProgress&) const;
  E on(State&, const SlimFinished&) const;
  E on(State&, const SlimFailed&) const;
  E on(State&, const SlimStatusLoaded&) const;
  E on(State&, const SimulatorNeedsInferred&) const;
  E on(State&, const ResetTapped&) const;
  E on(State&, const ResetResponse&) const;
  E on(State&, const ResetFailed&) const;
  E on(State&, const IssueTapped&) const;
  E on(State&, const SetLogExpanded&) const;
  E on(State&, const LogTailLoaded&) const;
  E on(State&, const VersionsResponse&) const;
  E on(State&, const MarketingVersionChanged&) const;
  E on(State&, const BuildNumberChanged&) const;
  E on(State&, const VersionSaveFailed&) const;
  E on(State&, const DelegateAction&) const;
  E on(State&, const OnAppear&) const;
  E on(State&, const ViewDisappeared&) const;
  E on(State&, const RefreshMetadataTapped&) const;
  E on(State&, const LoadIcon&) const;
  E on(State&, const BuildTapped&) const;
  E on(State&, const BuildAndRunTapped&) const;
  E on(State&, const StopTapped&) const;
  E on(State&, const InstallFinished&) const;
  E on(State&, const LaunchFinished&) const;
  E on(State&, const RunFinished&) const;
  E on(State&, const Tick&) const;
  E on(State&, const BootSimulatorTapped&) const;
  E on(State&, const OpenSimulatorAppTapped&) const;
  E on(State&, const EraseSimulatorTapped&) const;
  E on(State&, const SlimSimulatorTapped&) const;
  E on(State&, const RestoreSimulatorTapped&) const;
  E on(State&, const ResetConfirmed&) const;
  E on(State&, const ResetCancelled&) const;
  E on(State&, const OpenInXcodeTapped&) const;
  E on(State&, const ClearLogTapped&) const;
  E on(State&, const RefreshLogTail&) const;
  E on(State&, const ArchiveTapped&) const;
  E on(State&, const EditVersionTapped&) const;
  E on(State&, const SaveVersionTapped&) const;
  E on(State&, const VersionSaved&) const;
  E on(State&, const CancelVersionEdit&) const;
  E on(State&, const DestinationListed&) const;
  E on(State&, const AgentReadingLists&) const;

  // Build pipeline and archive.
  E startPipeline(State& state, bool run, std::optional<Relisting> relisted = std::nullopt) const;
  E listAgainEffect(const UUID& projectID, bool run, const std::string& destination) const;
  E handleBuildEvent(State& state, bool success) const;
  E startArchive(State& state) const;
  E elapsedTimer() const;
  static E configChanged(const Project& project);

  // Log console.
  E startLogRefresh(const UUID& projectID) const;
  E readLogTailEffect(const UUID& projectID) const;

  // Metadata and destination, reset ladder, versions, simulator maintenance, memory-reduction status.
  // (maintenance road: ProjectFeatureMetadata.cpp, ProjectFeatureReset.cpp, ProjectFeatureVersions.cpp,
  // ProjectFeatureSimulator.cpp)
  E loadListingEffect(const Project& project) const;
  E loadSimulatorsEffect() const;
  E loadDevicesEffect() const;
  E loadIconEffect(const Project& project) const;
  E reloadMetadata(const Project& project) const;
  static void storeIcon(State& state, const Bytes& data);
  // Measures the booted simulators that can be reduced and reads their switched-off services.
  E loadSlimStatus(const std::vector<Simulator>& simulators) const;
  // Loaded entries replace those of the same simulator; others stay. Call under the map's lock.
  static void mergeSlimStatus(SlimStatusMap& statuses, const SlimStatusMap& loaded);
  E startReset(State& state, ResetKind kind) const;
  E resetEffect(ResetKind kind, const Project& project) const;
  E loadVersionsEffect(const Project& project) const;
  E saveVersionsEffect(const Project& project, const std::string& marketing, const std::string& build) const;
  E bootEffect(const std::string& udid) const;
  E openSimulatorAppEffect(std::optional<std::string> udid) const;
  E eraseEffect(const std::string& udid) const;
  // Icons are drawn by the application's image library; none means no thumbnails.
  std::shared_ptr<const ImageThumbnailer> m_thumbnailer;

  // Simulator preparation (memory reduction before Build & Run), memory changes, install and launch.
  // (run road: ProjectFeatureSlim.cpp, ProjectFeatureRun.cpp)
  // None when `destination` names no listed simulator.
  std::optional<SlimPlan> makeSlimPlan(const State& state, const std::optional<std::string>& destination) const;
  E prepareSimulator(const UUID& projectID, const SlimPlan& plan) const;
  // `isDevice` nothing: the lists name the destination neither as a device nor as a simulator.
  E installAndLaunch(const Project& project, std::optional<bool> isDevice, std::optional<SlimPlan> plan) const;
  static std::set<SlimNeed> otherProjectsNeeds(const std::string& simulatorID, const State& state);
  E startSlim(State& state, const Simulator& simulator, std::set<std::string> labels) const;
  E slimEffect(const Simulator& simulator, std::set<std::string> labels, bool restore) const;
  static std::string slimResultMessage(const std::string& name, bool restore, bool changed, int disabledCount,
                                       const std::optional<SimulatorFootprint>& before,
                                       const std::optional<SimulatorFootprint>& after);
  // Switches `labels` off before an install; a failure is reported as skipped and the run goes on. False when
  // the effect was cancelled meanwhile.
  static bool reduceBeforeRun(const SlimClient& slim, const std::string& udid, const std::set<std::string>& labels,
                              const Send<Action>& send);

  XcodeClient m_xcodeClient;
  SimulatorClient m_simulatorClient;
  DeviceClient m_deviceClient;
  ResetClient m_resetClient;
  SlimClient m_slimClient;
  std::shared_ptr<Clock> m_clock;
  DateGenerator m_date;
  UUIDGenerator m_uuid;
  Paths m_paths;
  LocalTime m_localTime;
};

void to_json(nlohmann::json& json, const ProjectFeature::State& state);

}  // namespace corvale
