// Build, Build & Run's build half, Stop and Archive.
#include "features/ProjectFeature.h"

#include "runtime/TimeLimit.h"
#include "support/IssueParser.h"
#include "support/LogStore.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stop_token>

namespace corvale {

namespace {

using Action = ProjectFeature::Action;

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

std::size_t errorCount(const IssueList& issues) {
  return static_cast<std::size_t>(std::count_if(issues.begin(), issues.end(), [](const BuildIssue& issue) {
    return issue.severity == IssueSeverity::error;
  }));
}

std::string failureText(const char* prefix, std::size_t errors) {
  return std::string(prefix) + (errors > 0 ? std::to_string(errors) + " error(s)." : std::string("see log."));
}

std::string formatted(const std::tm& fields, const char* pattern) {
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, pattern, &fields);
  return std::string(text, length);
}

// Reads one tool's stream into the project's log, turning diagnostics and the end into actions. Each event is
// handled, its send included, before the next is read, so issues arrive in output order and before the end.
void followStream(EventStream<BuildEvent> stream, std::optional<LogStore::Writer> writer, const Send<Action>& send) {
  while (!send.cancelled()) {
    auto event = stream.next(send.token());
    if (!event) break;
    if (auto* output = std::get_if<BuildEvent::Output>(&event->value)) {
      if (writer) writer->write(output->line);
      if (auto issue = IssueParser::parse(output->line)) send(ProjectFeature::IssueFound{std::move(*issue)});
      continue;
    }
    if (auto* failed = std::get_if<BuildEvent::FailedToStart>(&event->value); failed && writer)
      writer->write("Failed to start xcodebuild: " + failed->message);
    if (writer) writer->close();
    send(ProjectFeature::BuildEventReceived{*event});
  }
  // Cancelled or ended: dropping the stream terminates a tool still running.
}

}  // namespace

Effect<Action> ProjectFeature::on(State& state, const BuildTapped&) const { return startPipeline(state, false); }

Effect<Action> ProjectFeature::on(State& state, const BuildAndRunTapped&) const { return startPipeline(state, true); }

ProjectFeature::StartCheck ProjectFeature::State::startCheck(const std::optional<std::string>& destination,
                                                            std::optional<Relisting> relisted) const {
  if (!project.scheme || project.scheme->empty()) return StartCheck::noScheme;
  if (isSlimming) return StartCheck::slimming;
  if (!destination || *destination == Project::macDestinationID || availableSimulators.empty() ||
      availableSimulators.contains(*destination) || availableDevices.contains(*destination))
    return StartCheck::passes;
  // Until the devices were listed (xctrace takes seconds) one that is no listed simulator may be a device:
  // xcodebuild reports one that is really gone.
  if (!devicesListed) return StartCheck::passes;
  // The lists held may predate a phone plugged in or a simulator made since.
  if (!relisted) return StartCheck::listAgain;
  // Only a fresh listing of both refuses it: a listing that failed says nothing.
  return relisted->simulators && relisted->devices ? StartCheck::destinationGone : StartCheck::passes;
}

std::string ProjectFeature::refusalText(StartCheck check) {
  switch (check) {
    case StartCheck::noScheme: return "Select a scheme first.";
    case StartCheck::slimming: return "The simulator is restarting to apply a memory change \u2014 wait for it to finish.";
    case StartCheck::destinationGone: return "That destination is no longer available \u2014 pick one.";
    case StartCheck::passes:
    case StartCheck::listAgain: break;
  }
  return {};
}

ProjectFeature::FreshLists ProjectFeature::FreshLists::read(const SimulatorClient& simulators, const DeviceClient& devices,
                                                            const std::string& destination, Clock& clock,
                                                            std::stop_token token) {
  return withTimeLimit(clock, limit, token, [&](std::stop_token bounded) {
           FreshLists lists;
           // A listing the limit cut short may hold part of the list: it counts as failed.
           if (auto list = simulators.list(bounded); list && !bounded.stop_requested()) lists.simulators = std::move(*list);
           bool isSimulator = lists.simulators && std::any_of(lists.simulators->begin(), lists.simulators->end(),
                                                              [&](const Simulator& simulator) { return simulator.id == destination; });
           if (!isSimulator && !bounded.stop_requested())
             if (auto list = devices.list(bounded); list && !bounded.stop_requested()) lists.devices = std::move(*list);
           return lists;
         })
      .value;
}

Effect<Action> ProjectFeature::listAgainEffect(const UUID& projectID, bool run, const std::string& destination) const {
  // Under an id of its own: a newer start replaces it, and it never ends a build, archive or run already going.
  return E::run([simulators = m_simulatorClient, devices = m_deviceClient, clock = m_clock, run,
                 destination](const Send<Action>& send) {
           FreshLists lists = FreshLists::read(simulators, devices, destination, *clock, send.token());
           if (lists.simulators) send(SimulatorsResponse{*lists.simulators});
           if (lists.devices) send(DevicesResponse{*lists.devices});
           send(DestinationListed{run, {lists.simulators.has_value(), lists.devices.has_value()}, destination});
         })
      .cancellable(CancelIDs::relist(projectID), true);
}

Effect<Action> ProjectFeature::on(State& state, const DestinationListed& listed) const {
  // The lists stay applied, but they were read for a destination the user has since changed.
  if (state.project.destinationUDID != listed.destination) return E::none();
  return startPipeline(state, listed.run, listed.listed);
}

Effect<Action> ProjectFeature::on(State& state, const AgentReadingLists& agent) const {
  // Held under the reading's id while the agent reads, so that ending this ends the agent's reading.
  return E::run([reading = agent.reading](const Send<Action>& send) {
           std::stop_callback end(send.token(), [reading]() mutable { reading.request_stop(); });
           std::mutex mutex;
           std::condition_variable_any done;
           std::unique_lock lock(mutex);
           done.wait(lock, reading.get_token(), [] { return false; });
         })
      .cancellable(CancelIDs::relist(state.project.id));
}

Effect<Action> ProjectFeature::startPipeline(State& state, bool run, std::optional<Relisting> relisted) const {
  StartCheck check = state.startCheck(state.project.destinationUDID, relisted);
  switch (check) {
    case StartCheck::passes: break;
    case StartCheck::listAgain: return listAgainEffect(state.project.id, run, *state.project.destinationUDID);
    case StartCheck::destinationGone:
      state.project.destinationUDID.reset();
      state.statusMessage = refusalText(check);
      return configChanged(state.project);
    case StartCheck::noScheme:
    case StartCheck::slimming: state.statusMessage = refusalText(check); return E::none();
  }

  Date now = m_date();
  state.phase = BuildPhase::building;
  state.runAfterBuild = run;
  state.logTail.clear();
  state.issues = {};
  state.statusMessage.reset();
  state.startedAt = now;
  state.elapsed = 0;
  state.runningBundleID.reset();
  state.runProject = run ? std::optional(state.project) : std::nullopt;
  // A build replacing an archive in flight must not be settled as that archive.
  state.isArchiving = false;

  BuildRequest request{state.project, false};
  UUID id = state.project.id;
  std::vector<E> effects;
  effects.push_back(E::run([xcode = m_xcodeClient, paths = m_paths, id, request](const Send<Action>& send) {
                      auto writer = LogStore::Writer::make(LogStore::url(paths, id), true);
                      followStream(xcode.build(request), std::move(writer), send);
                    }).cancellable(CancelIDs::build(id), true));
  effects.push_back(elapsedTimer().cancellable(CancelIDs::timer(id), true));
  effects.push_back(E::cancel(CancelIDs::relist(id)));
  if (run)
    if (auto plan = makeSlimPlan(state, state.project.destinationUDID))
      effects.push_back(prepareSimulator(id, *plan).cancellable(CancelIDs::prepare(id), true));
  return E::merge(std::move(effects));
}

Effect<Action> ProjectFeature::elapsedTimer() const {
  return E::run([clock = m_clock](const Send<Action>& send) {
    while (clock->sleepFor(std::chrono::seconds(1), send.token())) send(Tick{});
  });
}

Effect<Action> ProjectFeature::on(State& state, const Tick&) const {
  if (state.startedAt) state.elapsed = secondsBetween(*state.startedAt, m_date());
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const IssueFound& found) const {
  state.issues.append(found.issue);  // a repeated place and message is dropped
  return E::none();
}

Effect<Action> ProjectFeature::on(State& state, const BuildEventReceived& received) const {
  if (auto* finished = std::get_if<BuildEvent::Finished>(&received.event.value))
    return handleBuildEvent(state, finished->exitCode == 0);
  if (std::holds_alternative<BuildEvent::FailedToStart>(received.event.value)) return handleBuildEvent(state, false);
  return E::none();
}

Effect<Action> ProjectFeature::handleBuildEvent(State& state, bool success) const {
  Date now = m_date();
  if (state.startedAt) state.elapsed = secondsBetween(*state.startedAt, now);
  UUID id = state.project.id;
  E stopTimer = E::cancel(CancelIDs::timer(id));

  if (state.isArchiving) {
    state.isArchiving = false;
    state.lastFinishedAt = now;
    if (success && state.archivePath) {
      state.phase = BuildPhase::succeeded;
      state.statusMessage = "Archived. Opening in Organizer\u2026";
      return E::merge({std::move(stopTimer), E::run([xcode = m_xcodeClient, path = *state.archivePath](const Send<Action>& send) {
                         xcode.openArchive(path, send.token());  // a failure leaves the status as it is
                       })});
    }
    state.phase = BuildPhase::failed;
    state.statusMessage = failureText("Archive failed \u2014 ", errorCount(state.issues));
    return stopTimer;
  }

  if (success && !state.runAfterBuild) {
    state.phase = BuildPhase::succeeded;
    state.lastFinishedAt = now;
    state.statusMessage = "Build succeeded.";
    return stopTimer;
  }
  if (success) {
    state.phase = BuildPhase::installing;
    // What was built is what gets installed: a destination, scheme or configuration picked during the build is for
    // the next run. Attaching the console is no part of the build, so the choice made now holds.
    Project built = state.runProject.value_or(state.project);
    built.attachOnRun = state.project.attachOnRun;
    // Until a device listing has answered, a destination that is no listed simulator is settled by one before the
    // install: a phone must not go to simctl.
    std::optional<bool> isDevice = built.destinationUDID && state.availableDevices.contains(*built.destinationUDID);
    if (!*isDevice && !state.devicesListed && built.destinationUDID && *built.destinationUDID != Project::macDestinationID &&
        !state.availableSimulators.contains(*built.destinationUDID))
      isDevice.reset();
    auto plan = makeSlimPlan(state, built.destinationUDID);
    return E::merge({std::move(stopTimer), installAndLaunch(built, isDevice, std::move(plan)).cancellable(CancelIDs::build(id))});
  }
  state.phase = BuildPhase::failed;
  state.lastFinishedAt = now;
  state.statusMessage = failureText("Build failed \u2014 ", errorCount(state.issues));
  return E::merge({std::move(stopTimer), E::cancel(CancelIDs::prepare(id))});
}

Effect<Action> ProjectFeature::on(State& state, const StopTapped&) const {
  UUID id = state.project.id;
  state.phase = BuildPhase::cancelled;
  state.lastFinishedAt = m_date();
  state.statusMessage = "Stopped.";
  state.isArchiving = false;
  std::vector<E> effects;
  effects.push_back(E::cancel(CancelIDs::build(id)));
  effects.push_back(E::cancel(CancelIDs::timer(id)));
  effects.push_back(E::cancel(CancelIDs::prepare(id)));
  effects.push_back(E::cancel(CancelIDs::relist(id)));
  // The app runs where its Build & Run put it, whatever is picked now.
  std::optional<std::string> runDestination = state.runProject ? state.runProject->destinationUDID : std::nullopt;
  if (state.runningBundleID && runDestination) {
    effects.push_back(E::run([simulators = m_simulatorClient, udid = *runDestination,
                              bundleID = *state.runningBundleID](const Send<Action>& send) {
      simulators.terminate(udid, bundleID, send.token());  // failures are of no interest once stopped
    }));
  }
  state.runningBundleID.reset();
  return E::merge(std::move(effects));
}

Effect<Action> ProjectFeature::on(State& state, const ArchiveTapped&) const { return startArchive(state); }

Effect<Action> ProjectFeature::startArchive(State& state) const {
  if (!state.project.scheme || state.project.scheme->empty()) {
    state.statusMessage = "Select a scheme first.";
    return E::none();
  }
  Date now = m_date();
  std::tm local = m_localTime(now);
  auto folder = m_paths.archives() / formatted(local, "%Y-%m-%d");
  std::string path = (folder / (state.project.name + " " + formatted(local, "%Y-%m-%d, %H.%M.%S") + ".xcarchive")).string();
  state.archivePath = path;
  state.isArchiving = true;
  state.phase = BuildPhase::archiving;
  state.logTail.clear();
  state.issues = {};
  state.statusMessage = "Archiving for App Store\u2026";
  state.startedAt = now;
  state.elapsed = 0;
  state.runningBundleID.reset();

  UUID id = state.project.id;
  return E::merge({E::run([xcode = m_xcodeClient, paths = m_paths, id, project = state.project, path](const Send<Action>& send) {
                     auto writer = LogStore::Writer::make(LogStore::url(paths, id), true);
                     followStream(xcode.archive(project, path, send.token()), std::move(writer), send);
                   }).cancellable(CancelIDs::build(id), true),
                   elapsedTimer().cancellable(CancelIDs::timer(id), true), E::cancel(CancelIDs::relist(id))});
}

}  // namespace corvale
