#include "features/AppFeature.h"

#include "features/MinimumVersionStore.h"
#include "runtime/ForEach.h"
#include "support/AppInfo.h"
#include "support/StoragePaths.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <system_error>

namespace corvale {

using Action = AppFeature::Action;

namespace {

std::string elementText(const UUID& id) { return id.uuidString(); }

// A picked URL's file-system path: a folder URL's trailing slashes are not part of it.
std::string filePath(const std::filesystem::path& url) {
  std::string path = url.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Where a path leads, links and other spellings resolved; nothing when it leads nowhere.
std::optional<std::filesystem::path> resolved(const std::string& path) {
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return canonical;
}

}  // namespace

AppFeature::AppFeature(const Dependencies& dependencies)
    : m_clock(dependencies.clock),
      m_simulatorClient(dependencies.simulatorClient),
      m_slimClient(dependencies.slimClient),
      m_projectFeature(dependencies),
      m_onboardingFeature(dependencies),
      m_updateFeature(dependencies),
      m_uuid(dependencies.uuid),
      m_paths(dependencies.paths),
      m_shared(dependencies.shared) {}

AppFeature::State AppFeature::State::make(SharedRegistry& registry, const Paths& paths) {
  return State{
      .savedProjects = registry.fileStorage<IdentifiedVector<Project>>(StoragePaths{paths}.projectsFile().string(), {}),
      .onboarding = OnboardingFeature::State::make(registry),
      .updates = UpdateFeature::State::make(registry),
      .slimStatus = registry.inMemory<SlimStatusMap>("corvale.simulatorSlimStatus", {}),
  };
}

// Binding, onboarding, updates, then the addressed project's feature before the core; the effects of the
// projects that left the collection are cancelled last.
Effect<Action> AppFeature::reduce(State& state, const Action& action) const {
  std::vector<E> effects;
  if (auto* binding = std::get_if<BindingAction>(&action)) {
    std::visit([&](const Binding::SelectedProjectID& write) { state.selectedProjectID = write.value; },
               binding->binding.write);
  }
  if (auto* onboarding = std::get_if<OnboardingAction>(&action)) {
    effects.push_back(m_onboardingFeature.reduce(state.onboarding, onboarding->action)
                          .map<Action>([](OnboardingFeature::Action child) { return OnboardingAction{std::move(child)}; }));
  }
  if (auto* updates = std::get_if<UpdatesAction>(&action)) {
    effects.push_back(m_updateFeature.reduce(state.updates, updates->action)
                          .map<Action>([](UpdateFeature::Action child) { return UpdatesAction{std::move(child)}; }));
  }
  auto before = state.projects.ids();
  if (auto* element = std::get_if<ProjectsAction>(&action)) {
    effects.push_back(reduceElement<Action>(
        m_projectFeature, state.projects, element->id, element->action,
        [](const UUID& id, ProjectFeature::Action child) { return ProjectsAction{id, std::move(child)}; }, elementText));
  }
  effects.push_back(core(state, action));
  effects.push_back(cancelRemovedElements<Action>(before, state.projects, elementText));
  return E::merge(std::move(effects));
}

Effect<Action> AppFeature::core(State& state, const Action& action) const {
  return std::visit([&](const auto& event) { return on(state, event); }, action);
}

ProjectFeature::State AppFeature::makeProjectState(const Project& project) const {
  return ProjectFeature::State::make(project, *m_shared, m_paths);
}

Effect<Action> AppFeature::loadIcon(const UUID& id) const { return E::send(ProjectsAction{id, ProjectFeature::LoadIcon{}}); }

Effect<Action> AppFeature::loadUpdateRequirement() const {
  return E::run([store = MinimumVersionStore::at(m_paths)](const Send<Action>& send) {
    send(UpdateRequirementLoaded{store.currentRequirement(AppInfo::version())});
  });
}

Effect<Action> AppFeature::on(State&, const BindingAction&) const { return E::none(); }

Effect<Action> AppFeature::on(State& state, const ProjectsPicked& picked) const {
  state.isImportingFile = false;
  std::vector<E> effects;
  for (const auto& url : picked.urls) {
    std::string path = filePath(url);
    Project project;
    project.name = std::filesystem::path(path).stem().string();
    project.path = path;
    project.configuration = "Debug";
    // One project reached through a link is still one project; the path is saved as it was picked.
    const auto leadsTo = resolved(path);
    // The check and the append share one lock, so a path is never saved twice.
    bool added = state.savedProjects.withLock([&](IdentifiedVector<Project>& saved) {
      for (const auto& existing : saved)
        if (existing.path == path || (leadsTo && resolved(existing.path) == leadsTo)) return false;
      project.id = m_uuid();
      return saved.append(project);
    });
    if (!added) continue;
    state.projects.append(makeProjectState(project));
    state.selectedProjectID = project.id;
    effects.push_back(loadIcon(project.id));
  }
  return E::merge(std::move(effects));
}

Effect<Action> AppFeature::on(State& state, const RemoveProject& remove) const {
  state.savedProjects.withLock([&](IdentifiedVector<Project>& saved) { saved.remove(remove.id); });
  state.projects.remove(remove.id);
  if (state.selectedProjectID == remove.id)
    state.selectedProjectID = state.projects.empty() ? std::nullopt : std::optional(state.projects[0].project.id);
  return deleteProjectLog<Action>(m_paths, remove.id);
}

Effect<Action> AppFeature::on(State& state, const ProjectsAction& element) const {
  auto* report = std::get_if<ProjectFeature::DelegateAction>(&element.action);
  if (!report) return E::none();
  std::visit(
      [&](const ProjectFeature::Delegate::ConfigChanged& changed) {
        // A late report of a removed project must not bring it back.
        if (!state.projects.contains(element.id)) return;
        state.savedProjects.withLock([&](IdentifiedVector<Project>& saved) { saved.upsert(changed.project); });
      },
      report->delegate.value);
  return E::none();
}

Effect<Action> AppFeature::on(State&, const OnboardingAction& onboarding) const {
  auto* report = std::get_if<OnboardingFeature::DelegateAction>(&onboarding.action);
  if (!report) return E::none();
  switch (report->delegate) {
    case OnboardingFeature::Delegate::finished:
      return E::send(SheetDismissed{});
    case OnboardingFeature::Delegate::addProjectRequested:
      return E::merge({E::send(SheetDismissed{}), E::send(AddProjectTapped{})});
  }
  return E::none();
}

Effect<Action> AppFeature::on(State& state, const UpdatesAction& updates) const {
  if (std::holds_alternative<UpdateFeature::CheckResponse>(updates.action)) {
    // An update found while another sheet shows waits in the update feature's state.
    if (state.updates.available && !state.activeSheet) state.activeSheet = ActiveSheet::update;
  } else if (std::holds_alternative<UpdateFeature::CheckTapped>(updates.action)) {
    state.activeSheet = ActiveSheet::update;
  } else if (std::holds_alternative<UpdateFeature::SkipTapped>(updates.action)) {
    return E::send(SheetDismissed{});
  }
  return E::none();
}

Effect<Action> AppFeature::on(State& state, const UpdateRequirementLoaded& loaded) const {
  state.requiredUpdate = loaded.requirement;
  // The forced-update screen covers the window instead of any sheet.
  if (state.requiredUpdate) state.activeSheet.reset();
  return E::none();
}

Effect<Action> AppFeature::on(State& state, const OnAppear&) const {
  if (state.projects.empty())
    for (const auto& project : state.savedProjects.get()) state.projects.append(makeProjectState(project));
  if (!state.selectedProjectID && !state.projects.empty()) state.selectedProjectID = state.projects[0].project.id;

  std::vector<E> effects;
  for (const auto& project : state.projects) effects.push_back(loadIcon(project.project.id));
  effects.push_back(loadUpdateRequirement());
  if (state.onboarding.hasCompleted.get()) effects.push_back(E::send(UpdatesAction{UpdateFeature::LaunchCheck{}}));
  else if (!state.activeSheet) state.activeSheet = ActiveSheet::onboarding;
  effects.push_back(simulatorMonitor().cancellable(CancelIDs::simulatorMonitor(), true));
  return E::merge(std::move(effects));
}

Effect<Action> AppFeature::on(State& state, const AddProjectTapped&) const {
  state.isImportingFile = true;
  return E::none();
}

Effect<Action> AppFeature::on(State&, const CheckForUpdatesTapped&) const {
  return E::send(UpdatesAction{UpdateFeature::CheckTapped{}});
}

// Closing the onboarding sheet in any way completes onboarding; the first completion starts the launch check
// that onAppear skipped.
Effect<Action> AppFeature::on(State& state, const SheetDismissed&) const {
  auto dismissed = state.activeSheet;
  state.activeSheet.reset();
  if (dismissed != ActiveSheet::onboarding) return E::none();
  bool wasCompleted = state.onboarding.hasCompleted.withLock([](bool& completed) { return std::exchange(completed, true); });
  if (wasCompleted) return E::none();
  return E::send(UpdatesAction{UpdateFeature::LaunchCheck{}});
}

std::string_view rawValue(AppFeature::ActiveSheet sheet) {
  switch (sheet) {
    case AppFeature::ActiveSheet::onboarding: return "onboarding";
    case AppFeature::ActiveSheet::update: return "update";
  }
  return "";
}

void to_json(nlohmann::json& json, const AppFeature::State& state) {
  json = {
      {"savedProjects", state.savedProjects},
      {"projects", state.projects},
      {"selectedProjectID", state.selectedProjectID ? nlohmann::json(state.selectedProjectID->uuidString()) : nlohmann::json()},
      {"isImportingFile", state.isImportingFile},
      {"onboarding", state.onboarding},
      {"updates", state.updates},
      {"activeSheet", state.activeSheet ? nlohmann::json(std::string(rawValue(*state.activeSheet))) : nlohmann::json()},
      {"requiredUpdate", state.requiredUpdate ? nlohmann::json(*state.requiredUpdate) : nlohmann::json()},
      {"simulators", state.simulators},
      {"slimStatus", state.slimStatus},
  };
}

}  // namespace corvale
