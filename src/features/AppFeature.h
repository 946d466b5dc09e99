#pragma once

#include "features/Dependencies.h"
#include "features/OnboardingFeature.h"
#include "features/ProjectFeature.h"
#include "features/UpdateFeature.h"
#include "models/MinimumVersion.h"
#include "models/Project.h"
#include "models/Simulator.h"
#include "models/SimulatorFootprint.h"
#include "runtime/Effect.h"
#include "runtime/IdentifiedVector.h"
#include "runtime/Shared.h"
#include "support/LogStore.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvale {

// A project's state is known by its project's id.
template <>
struct IdentityOf<ProjectFeature::State> {
  static UUID get(const ProjectFeature::State& state) { return state.project.id; }
};

// The root of the process: the saved project list and one project feature per project, the sidebar selection,
// the main window's one sheet, onboarding, updates, the forced-update floor, and what the simulator monitor saw.
class AppFeature {
 public:
  enum class ActiveSheet { onboarding, update };

  struct State {
    Shared<IdentifiedVector<Project>> savedProjects;
    IdentifiedVector<ProjectFeature::State> projects;
    std::optional<UUID> selectedProjectID;
    bool isImportingFile = false;
    OnboardingFeature::State onboarding;
    UpdateFeature::State updates;
    std::optional<ActiveSheet> activeSheet;
    std::optional<MinimumVersion> requiredUpdate;
    std::vector<Simulator> simulators;
    Shared<SlimStatusMap> slimStatus;

    // The initial state: the saved list bound to projects.json, the status map and the children's shared
    // values attached to their keys in `registry`; no project state yet.
    static State make(SharedRegistry& registry, const Paths& paths);

    bool operator==(const State&) const = default;
  };

  // Writes of the views' two-way bindings. The sidebar's selection is the one bindable field.
  struct Binding {
    struct SelectedProjectID { std::optional<UUID> value; bool operator==(const SelectedProjectID&) const = default; };
    std::variant<SelectedProjectID> write;
    static Binding selectedProjectID(std::optional<UUID> id) { return Binding{SelectedProjectID{id}}; }
    bool operator==(const Binding&) const = default;
  };

  // Action cases, named as events.
  struct BindingAction { Binding binding; bool operator==(const BindingAction&) const = default; };
  struct ProjectsPicked { std::vector<std::filesystem::path> urls; bool operator==(const ProjectsPicked&) const = default; };
  struct RemoveProject { UUID id; bool operator==(const RemoveProject&) const = default; };
  struct ProjectsAction { UUID id; ProjectFeature::Action action; bool operator==(const ProjectsAction&) const = default; };
  struct OnboardingAction { OnboardingFeature::Action action; bool operator==(const OnboardingAction&) const = default; };
  struct UpdatesAction { UpdateFeature::Action action; bool operator==(const UpdatesAction&) const = default; };
  struct UpdateRequirementLoaded { std::optional<MinimumVersion> requirement; bool operator==(const UpdateRequirementLoaded&) const = default; };
  struct SimulatorsMonitored { std::vector<Simulator> simulators; bool operator==(const SimulatorsMonitored&) const = default; };
  struct SimulatorFootprintsMeasured { std::map<std::string, SimulatorFootprint> footprints; bool operator==(const SimulatorFootprintsMeasured&) const = default; };
  struct SimulatorServicesProbed { std::map<std::string, int> counts; bool operator==(const SimulatorServicesProbed&) const = default; };
  struct OnAppear { bool operator==(const OnAppear&) const = default; };
  struct AddProjectTapped { bool operator==(const AddProjectTapped&) const = default; };
  struct CheckForUpdatesTapped { bool operator==(const CheckForUpdatesTapped&) const = default; };
  struct SheetDismissed { bool operator==(const SheetDismissed&) const = default; };

  using Action = std::variant<BindingAction, ProjectsPicked, RemoveProject, ProjectsAction, OnboardingAction, UpdatesAction,
                              UpdateRequirementLoaded, SimulatorsMonitored, SimulatorFootprintsMeasured,
                              SimulatorServicesProbed, OnAppear, AddProjectTapped, CheckForUpdatesTapped, SheetDismissed>;

  struct CancelIDs {
    static CancelID simulatorMonitor() { return {"AppFeature.simulatorMonitor", ""}; }
    static CancelID serviceProbe() { return {"AppFeature.serviceProbe", ""}; }
  };

  // The monitor's poll interval.
  static constexpr Duration monitorInterval = std::chrono::seconds(10);

  explicit AppFeature(const Dependencies& dependencies);

  Effect<Action> reduce(State& state, const Action& action) const;

  // Deletes a project's log file and sends nothing back; every failure, a missing file included, is ignored.
  template <class A>
  static Effect<A> deleteProjectLog(const Paths& paths, const UUID& projectID) {
    return Effect<A>::run([paths, projectID](const Send<A>&) { LogStore::deleteLog(paths, projectID); });
  }

  // Writes into the shared status map, under its lock.
  static void applyFootprints(Shared<SlimStatusMap>& slimStatus, const std::map<std::string, SimulatorFootprint>& footprints);
  static void applyServiceCounts(Shared<SlimStatusMap>& slimStatus, const std::map<std::string, int>& counts);

  // The booted simulators on iOS 18 or later whose count of switched-off services is not known yet, in list order.
  static std::vector<std::string> probeCandidates(const std::vector<Simulator>& simulators, const SlimStatusMap& statuses);

 private:
  using E = Effect<Action>;

  // The core reduce, run after the children; one handler per case.
  E core(State&, const Action&) const;
  E on(State&, const BindingAction&) const;
  E on(State&, const ProjectsPicked&) const;
  E on(State&, const RemoveProject&) const;
  E on(State&, const ProjectsAction&) const;
  E on(State&, const OnboardingAction&) const;
  E on(State&, const UpdatesAction&) const;
  E on(State&, const UpdateRequirementLoaded&) const;
  E on(State&, const SimulatorsMonitored&) const;
  E on(State&, const SimulatorFootprintsMeasured&) const;
  E on(State&, const SimulatorServicesProbed&) const;
  E on(State&, const OnAppear&) const;
  E on(State&, const AddProjectTapped&) const;
  E on(State&, const CheckForUpdatesTapped&) const;
  E on(State&, const SheetDismissed&) const;

  ProjectFeature::State makeProjectState(const Project& project) const;
  E loadIcon(const UUID& id) const;
  E loadUpdateRequirement() const;
  E simulatorMonitor() const;
  E serviceProbe(std::vector<std::string> udids) const;

  std::shared_ptr<Clock> m_clock;
  SimulatorClient m_simulatorClient;
  SlimClient m_slimClient;
  ProjectFeature m_projectFeature;
  OnboardingFeature m_onboardingFeature;
  UpdateFeature m_updateFeature;
  UUIDGenerator m_uuid;
  Paths m_paths;
  std::shared_ptr<SharedRegistry> m_shared;
  // True while a probe reads; a poll then starts no other, so a slow read can't starve every count.
  std::shared_ptr<std::atomic<bool>> m_probing = std::make_shared<std::atomic<bool>>(false);
};

std::string_view rawValue(AppFeature::ActiveSheet sheet);
void to_json(nlohmann::json& json, const AppFeature::State& state);

}  // namespace corvale
