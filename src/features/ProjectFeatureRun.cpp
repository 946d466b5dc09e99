// Install and launch after a successful Build & Run: the Mac, a connected device or a simulator.
#include "features/ProjectFeature.h"

#include "models/SlimCategory.h"
#include "support/CapabilityScan.h"
#include "support/LogStore.h"

#include <algorithm>

namespace corvale {

namespace {

using Action = ProjectFeature::Action;

std::vector<std::string> sortedRawValues(const std::set<SlimNeed>& needs) {
  std::vector<std::string> names;
  for (SlimNeed need : needs) names.emplace_back(rawValue(need));
  std::sort(names.begin(), names.end());
  return names;
}

// Appends the app's console to the project's log until the app ends or the run is cancelled. Lines stay in the
// file; the console view reads its tail.
void followConsole(EventStream<BuildEvent> stream, const Paths& paths, const UUID& projectID, const Send<Action>& send) {
  auto writer = LogStore::Writer::make(LogStore::url(paths, projectID), false);
  while (!send.cancelled()) {
    auto event = stream.next(send.token());
    if (!event) break;
    if (auto* output = std::get_if<BuildEvent::Output>(&event->value)) {
      if (writer) writer->write(output->line);
    } else if (std::holds_alternative<BuildEvent::Finished>(event->value)) {
      send(ProjectFeature::RunFinished{});  // whatever the app's exit status
    } else if (auto* failed = std::get_if<BuildEvent::FailedToStart>(&event->value)) {
      send(ProjectFeature::PipelineFailed{failed->message});
    }
  }
  if (writer) writer->close();
  // Dropping the stream terminates a console tool still running.
}

}  // namespace

Effect<Action> ProjectFeature::installAndLaunch(const Project& project, bool isDevice, std::optional<SlimPlan> plan) const {
  return E::run([xcode = m_xcodeClient, devices = m_deviceClient, simulators = m_simulatorClient, slim = m_slimClient,
                 paths = m_paths, project, isDevice, plan = std::move(plan)](const Send<Action>& send) {
    auto fail = [&](const std::string& message) { send(PipelineFailed{message}); };
    if (!project.destinationUDID) return fail("No destination selected.");
    const std::string destination = *project.destinationUDID;

    auto product = xcode.resolveProduct(project, send.token());
    if (!product) return fail(product.error().description());
    const std::string& appPath = product->appPath;
    const std::string& bundleID = product->bundleIdentifier;

    if (destination == Project::macDestinationID) {
      send(InstallFinished{});
      if (auto launched = xcode.launchMacApp(appPath, send.token()); !launched) return fail(launched.error().description());
      send(LaunchFinished{});
      return;
    }

    if (isDevice) {
      if (auto installed = devices.install(destination, appPath, send.token()); !installed)
        return fail(installed.error().description());
      send(InstallFinished{});
      send(RunStarted{bundleID});
      if (send.cancelled()) return;
      followConsole(devices.launchStreaming(destination, bundleID), paths, project.id, send);
      return;
    }

    // A simulator, also when the id names none that is listed: simctl then says what is wrong.
    std::set<SlimNeed> needs = CapabilityScan::needs(appPath, product->entitlementsPath);
    send(SimulatorNeedsInferred{sortedRawValues(needs)});
    if (plan && plan->isEnabled && plan->runtimeSupportsSlimming) {
      needs.insert(plan->otherNeeds.begin(), plan->otherNeeds.end());
      if (!reduceBeforeRun(slim, destination, SlimCategory::labelsToDisable(plan->keptCategoryIDs, needs), send)) return;
    }
    if (send.cancelled()) return;
    if (auto booted = simulators.boot(destination, send.token()); !booted) return fail(booted.error().description());
    if (auto opened = simulators.openApp(send.token()); !opened) return fail(opened.error().description());
    if (auto installed = simulators.install(destination, appPath, send.token()); !installed)
      return fail(installed.error().description());
    send(InstallFinished{});

    if (project.attachOnRun.value_or(true)) {
      send(RunStarted{bundleID});
      if (send.cancelled()) return;
      followConsole(simulators.launchStreaming(destination, bundleID), paths, project.id, send);
      return;
    }
    if (auto launched = simulators.launch(destination, bundleID, send.token()); !launched)
      return fail(launched.error().description());
    send(LaunchFinished{});
  });
}

Effect<Action> ProjectFeature::on(State& state, const InstallFinished&) const {
  state.phase = BuildPhase::launching;
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const RunStarted& started) const {
  state.phase = BuildPhase::running;
  state.runningBundleID = started.bundleID;
  state.statusMessage = "Running \u2014 console attached.";
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const LaunchFinished&) const {
  state.phase = BuildPhase::succeeded;
  state.lastFinishedAt = m_date();
  state.statusMessage = "Launched.";
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const RunFinished&) const {
  state.phase = BuildPhase::succeeded;
  state.runningBundleID.reset();
  state.lastFinishedAt = m_date();
  state.statusMessage = "App exited.";
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const PipelineFailed& failed) const {
  state.phase = BuildPhase::failed;
  state.runningBundleID.reset();
  state.lastFinishedAt = m_date();
  state.statusMessage = failed.message;
  if (state.isLogExpanded) appendLog(state, "Run failed: " + failed.message);
  return E::none();
}

// The needs are kept in the project so the next preparation, and other projects on the same simulator, see them.
Effect<Action> ProjectFeature::on(State& state, const SimulatorNeedsInferred& inferred) const {
  if (state.project.cachedSimulatorNeeds == inferred.needs) return E::none();
  state.project.cachedSimulatorNeeds = inferred.needs;
  return configChanged(state.project);
}

}  // namespace corvale
