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

// How a console tool says that the app runs, and how its refusal to launch it reads.
struct ConsoleTool {
  bool (*isLaunchLine)(std::string_view line, std::string_view bundleIdentifier);
  std::string (*refusal)(std::string output);
};

const ConsoleTool simctlConsole{isSimctlLaunchLine, [](std::string output) {
                                  return SimulatorError::commandFailed(std::move(output)).description();
                                }};
const ConsoleTool devicectlConsole{isDevicectlLaunchLine, [](std::string output) {
                                     return DeviceError::commandFailed(std::move(output)).description();
                                   }};

// Appends the app's console to the project's log until the app ends or the run is cancelled. Lines stay in the
// file; the console view reads its tail. The run is under way once the tool says the app runs, or, when the tool's
// own lines are held in its buffer until it ends, once it started. A tool that ends with a non-zero status before
// saying so refused the launch.
void followConsole(ConsoleStream console, const ConsoleTool& tool, const std::string& bundleID, const Paths& paths,
                   const UUID& projectID, const Send<Action>& send) {
  auto writer = LogStore::Writer::make(LogStore::url(paths, projectID), false);
  bool launched = false;  // the tool said the app runs
  bool started = false;   // runStarted was sent
  auto start = [&] {
    if (started) return;
    started = true;
    send(ProjectFeature::RunStarted{bundleID});
  };
  if (console.ownLinesHeld) start();
  std::string toolOutput;  // what the tool printed before the app ran
  while (!send.cancelled()) {
    auto event = console.events.next(send.token());
    if (!event) break;
    if (auto* output = std::get_if<BuildEvent::Output>(&event->value)) {
      if (writer) writer->write(output->line);
      if (launched) continue;
      if (tool.isLaunchLine(output->line, bundleID)) {
        launched = true;
        start();
        continue;
      }
      toolOutput += output->line + '\n';
      // Only the last lines are shown; a tool that never names the launch must not grow this without end.
      if (toolOutput.size() > 65536) toolOutput.erase(0, toolOutput.size() - 32768);
    } else if (auto* finished = std::get_if<BuildEvent::Finished>(&event->value)) {
      if (!launched && finished->exitCode != 0) send(ProjectFeature::PipelineFailed{tool.refusal(std::move(toolOutput))});
      else send(ProjectFeature::RunFinished{});  // whatever the app's exit status
    } else if (auto* failed = std::get_if<BuildEvent::FailedToStart>(&event->value)) {
      send(ProjectFeature::PipelineFailed{failed->message});
    }
  }
  if (writer) writer->close();
  // Dropping the stream terminates a console tool still running.
}

}  // namespace

Effect<Action> ProjectFeature::installAndLaunch(const Project& project, std::optional<bool> isDevice,
                                               std::optional<SlimPlan> plan) const {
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

    // The devices had not been listed when the build ended (xctrace takes seconds, and may have failed).
    bool onDevice = isDevice.value_or(false);
    if (!isDevice) {
      auto listed = devices.list(send.token());
      onDevice = listed && std::any_of(listed->begin(), listed->end(),
                                       [&](const Device& device) { return device.id == destination; });
      if (listed) send(DevicesResponse{std::move(*listed)});
    }
    if (onDevice) {
      if (auto installed = devices.install(destination, appPath, send.token()); !installed)
        return fail(installed.error().description());
      send(InstallFinished{});
      if (send.cancelled()) return;
      followConsole(devices.launchStreaming(destination, bundleID), devicectlConsole, bundleID, paths, project.id, send);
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
    if (auto opened = simulators.openApp(destination, send.token()); !opened) return fail(opened.error().description());
    if (auto installed = simulators.install(destination, appPath, send.token()); !installed)
      return fail(installed.error().description());
    send(InstallFinished{});

    if (project.attachOnRun.value_or(true)) {
      if (send.cancelled()) return;
      followConsole(simulators.launchStreaming(destination, bundleID), simctlConsole, bundleID, paths, project.id, send);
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
  // A preparation still running would put its progress over the failure.
  return E::cancel(CancelIDs::prepare(state.project.id));
}

// The needs are kept in the project so the next preparation, and other projects on the same simulator, see them.
Effect<Action> ProjectFeature::on(State& state, const SimulatorNeedsInferred& inferred) const {
  if (state.project.cachedSimulatorNeeds == inferred.needs) return E::none();
  state.project.cachedSimulatorNeeds = inferred.needs;
  return configChanged(state.project);
}

}  // namespace corvale
