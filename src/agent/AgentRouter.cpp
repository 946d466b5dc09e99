#include "agent/AgentRouter.h"

#include "agent/AgentProject.h"
#include "agent/AgentStatus.h"
#include "runtime/OutsideJson.h"
#include "support/LogStore.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace corvale {

namespace {

using ProjectAction = ProjectFeature::Action;

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Unicode case folding without locale rules.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b), U_FOLD_CASE_DEFAULT) == 0;
}

// The phases a wait keeps waiting through; an attached console (running) counts as settled.
bool stillWorking(BuildPhase phase) { return isBusy(phase) && phase != BuildPhase::running; }

HTTPResponse noRoute(const HTTPRequest& request) {
  return HTTPResponse::error(404, "No route for " + request.method + " " + request.path + ". GET / lists the routes.");
}

HTTPResponse noProject(const std::string& name) {
  return HTTPResponse::error(404, "No project named \"" + name + "\". GET /status lists them.");
}

// The request body's members when it is a JSON object; anything else (too deep included) counts as an empty object.
nlohmann::json bodyObject(const std::string& body) {
  auto parsed = parseOutsideJson(body);
  if (!parsed.is_object()) return nlohmann::json::object();
  return parsed;
}

}  // namespace

struct AgentRouter::Core : std::enable_shared_from_this<Core> {
  Core(Store<AppFeature>& store, MainQueue& mainQueue, const Dependencies& dependencies,
       std::function<std::int64_t()> hostMemoryBytes)
      : store(store), mainQueue(mainQueue), clock(dependencies.clock), paths(dependencies.paths),
        simulatorClient(dependencies.simulatorClient), deviceClient(dependencies.deviceClient),
        hostMemoryBytes(std::move(hostMemoryBytes)) {}

  Store<AppFeature>& store;
  MainQueue& mainQueue;
  std::shared_ptr<Clock> clock;
  Paths paths;
  SimulatorClient simulatorClient;
  DeviceClient deviceClient;
  std::function<std::int64_t()> hostMemoryBytes;
  // Off-main work (waits, list loads), main thread only.
  std::map<std::uint64_t, std::jthread> workers;
  std::uint64_t workerSerial = 0;
  // The last status answer and its record: agents poll status far more often than it changes, and encoding it
  // costs the main thread many times what building the record does.
  std::optional<std::pair<AgentStatus, HTTPResponse>> lastStatus;

  const AppFeature::State& state() const { return store.state(); }

  void send(const UUID& id, ProjectAction action) { store.send(AppFeature::ProjectsAction{id, std::move(action)}); }

  // --- routing -------------------------------------------------------------------------------------------

  void route(const HTTPRequest& request, const AgentServer::Reply& reply) {
    auto parts = components(request.path);
    if (request.method == "GET") {
      if (parts.empty() || (parts.size() == 1 && parts[0] == "help")) return reply(HTTPResponse::text(routeList()));
      if (parts.size() == 1 && parts[0] == "status") return reply(statusResponse());
      if (parts.size() >= 2 && parts[0] == "projects") {
        const ProjectFeature::State* project = findProject(parts[1]);
        if (!project) return reply(noProject(parts[1]));
        if (parts.size() == 2) return reply(projectResponse(project->project.id, 200));
        if (parts.size() == 3 && parts[2] == "log")
          return reply(HTTPResponse::text(LogStore::tail(paths, project->project.id, logTailBytes)));
      }
      return reply(noRoute(request));
    }
    if (request.method == "POST" && parts.size() == 3 && parts[0] == "projects")
      return handleAction(parts[1], parts[2], request, reply);
    reply(noRoute(request));
  }

  const ProjectFeature::State* findProject(const std::string& name) const {
    for (const auto& project : state().projects)
      if (equalIgnoringCase(project.project.name, name) || equalIgnoringCase(project.project.id.uuidString(), name))
        return &project;
    return nullptr;
  }

  void handleAction(const std::string& name, const std::string& action, const HTTPRequest& request,
                    const AgentServer::Reply& reply) {
    const ProjectFeature::State* project = findProject(name);
    if (!project) return reply(noProject(name));
    nlohmann::json body = bodyObject(request.body);
    UUID id = project->project.id;
    if (action == "build" || action == "run") return build(id, name, action == "run", body, request.wantsWait(), reply);
    if (action == "stop") {
      send(id, ProjectFeature::StopTapped{});
      return reply(projectResponse(id, 200));
    }
    if (action == "reduce-memory" || action == "restore-services") return changeMemory(id, action == "reduce-memory", reply);
    reply(HTTPResponse::error(404, "Unknown action \"" + action + "\". GET / lists the routes."));
  }

  void build(const UUID& id, const std::string& name, bool run, const nlohmann::json& body, bool wait,
             const AgentServer::Reply& reply) {
    if (state().requiredUpdate) return reply(HTTPResponse::error(503, "Corvale needs an update before it can build."));
    if (auto busy = busyAnswer(id, name)) return reply(*busy);
    std::optional<std::string> requested;
    if (auto destination = body.find("destination"); destination != body.end() && destination->is_string()) {
      std::string text = destination->get<std::string>();
      requested = resolveDestination(text);
      if (!requested)
        return reply(HTTPResponse::error(404, "No simulator or device matches \"" + text + "\". GET /status lists them."));
    }
    whenListsLoaded(id, requested, true, [id, name, run, wait, requested, reply](Core& core, auto relisted) {
      const ProjectFeature::State* project = core.state().projects.find(id);
      if (!project) return reply(HTTPResponse::error(409, "Corvale did not start the build."));
      // The lists may have taken a while: the user can have started something meanwhile.
      if (auto busy = core.busyAnswer(id, name)) return reply(*busy);
      // Stop, or a newer start, ended the reading: this one starts nothing. Only a Stop's status says why; a start in
      // the window that reads the lists itself leaves an earlier build's status showing.
      if (relisted && relisted->ended)
        return reply(HTTPResponse::error(409, project->phase == BuildPhase::cancelled && project->statusMessage
                                                  ? *project->statusMessage
                                                  : std::string("Corvale did not start the build.")));
      // A request that would be refused is answered before anything is sent, so the window keeps its destination
      // and its status.
      std::optional<std::string> target = requested ? requested : project->project.destinationUDID;
      // The user picked another destination in the window while the lists were read: they say nothing of it.
      if (relisted && target != relisted->destination)
        return reply(HTTPResponse::error(409, "Corvale did not start the build."));
      auto check = project->startCheck(target, relisted ? std::optional(relisted->listed) : std::nullopt);
      if (check != ProjectFeature::StartCheck::passes && check != ProjectFeature::StartCheck::listAgain)
        return reply(HTTPResponse::error(409, ProjectFeature::refusalText(check)));
      std::optional<std::string> before = project->project.destinationUDID;
      if (requested) core.send(id, ProjectFeature::SimulatorSelected{*requested});
      if (relisted) core.send(id, ProjectFeature::DestinationListed{run, relisted->listed, relisted->destination});
      else if (run) core.send(id, ProjectFeature::BuildAndRunTapped{});
      else core.send(id, ProjectFeature::BuildTapped{});
      const ProjectFeature::State* after = core.state().projects.find(id);
      if (after && isBusy(after->phase)) {
        if (wait) return core.waitUntilSettled(id, reply);
        return reply(core.projectResponse(id, 202));
      }
      std::string refusal = after && after->statusMessage ? *after->statusMessage
                                                          : std::string("Corvale did not start the build.");
      // A refused request leaves the user's destination as it found it, in the window and in projects.json.
      if (after && after->project.destinationUDID != before) core.send(id, ProjectFeature::SimulatorSelected{before});
      reply(HTTPResponse::error(409, refusal));
    });
  }

  std::optional<HTTPResponse> busyAnswer(const UUID& id, const std::string& name) const {
    const ProjectFeature::State* project = state().projects.find(id);
    if (!project || !isBusy(project->phase)) return std::nullopt;
    return HTTPResponse::error(409, project->project.name + " is busy (" + std::string(title(project->phase)) +
                                        "). POST /projects/" + name + "/stop first.");
  }

  void changeMemory(const UUID& id, bool reduce, const AgentServer::Reply& reply) {
    whenListsLoaded(id, std::nullopt, false, [id, reduce, reply](Core& core, auto) {
      const ProjectFeature::State* project = core.state().projects.find(id);
      if (!project) return reply(HTTPResponse::error(409, "Corvale did not start."));
      if (!project->selectedSimulator())
        return reply(HTTPResponse::error(409, project->project.name + " is not set to a simulator."));
      if (reduce) core.send(id, ProjectFeature::SlimSimulatorTapped{});
      else core.send(id, ProjectFeature::RestoreSimulatorTapped{});
      const ProjectFeature::State* after = core.state().projects.find(id);
      if (after && after->isSlimming) return reply(core.projectResponse(id, 202));
      reply(HTTPResponse::error(409, after && after->statusMessage ? *after->statusMessage
                                                                   : std::string("Corvale did not start.")));
    });
  }

  std::optional<std::string> resolveDestination(const std::string& text) const {
    if (equalIgnoringCase(text, "mac")) return std::string(Project::macDestinationID);
    for (const Simulator& simulator : state().simulators)
      if (equalIgnoringCase(text, simulator.id) || equalIgnoringCase(text, simulator.name) ||
          equalIgnoringCase(text, simulator.name + " \u00b7 " + simulator.runtimeName))
        return simulator.id;
    for (const auto& project : state().projects)
      for (const Device& device : project.availableDevices)
        if (equalIgnoringCase(text, device.id) || equalIgnoringCase(text, device.name)) return device.id;
    return std::nullopt;
  }

  HTTPResponse statusResponse() {
    AgentStatus status = AgentStatus::make(state(), hostMemoryBytes());
    if (!lastStatus || lastStatus->first != status) {
      HTTPResponse response = HTTPResponse::json(status, 200);
      lastStatus.emplace(std::move(status), std::move(response));
    }
    return lastStatus->second;
  }

  HTTPResponse projectResponse(const UUID& id, int status) const {
    const ProjectFeature::State* project = state().projects.find(id);
    if (!project) return HTTPResponse::error(404, "The project is gone.");
    return HTTPResponse::json(AgentProject::make(*project, state().simulators, 0, true), status);
  }

  // --- work off the main thread ----------------------------------------------------------------------------

  // A destination missing from the project's own lists would be refused, and cleared, as no longer available: the
  // window may never have loaded them (the project was not shown since launch), or they predate a simulator made
  // since (by a script, by Xcode). Reload them first, as showing the project does. `requested` is the destination
  // the request brings, checked in place of the project's own. `then` learns which listings answered and for which
  // destination, nothing when none was needed. The reading before a start ends as the window's does: `then` learns
  // that it was ended, and the lists it read are dropped.
  struct Relisted {
    ProjectFeature::Relisting listed;
    std::string destination;
    bool ended = false;
  };
  void whenListsLoaded(const UUID& id, const std::optional<std::string>& requested, bool beforeAStart,
                       std::function<void(Core&, std::optional<Relisted>)> then) {
    const ProjectFeature::State* project = state().projects.find(id);
    std::optional<std::string> destination = requested;
    if (!destination && project) destination = project->project.destinationUDID;
    bool unknown = project && destination && *destination != Project::macDestinationID &&
                   !project->availableSimulators.contains(*destination) && !project->availableDevices.contains(*destination);
    if (!unknown) return then(*this, std::nullopt);
    std::stop_source reading;
    if (beforeAStart) send(id, ProjectFeature::AgentReadingLists{reading});
    spawn([id, destination = *destination, reading, then](std::stop_token token, Core& core) {
      std::stop_callback dropped(token, [reading]() mutable { reading.request_stop(); });
      auto lists = ProjectFeature::FreshLists::read(core.simulatorClient, core.deviceClient, destination, *core.clock,
                                                    reading.get_token());
      core.onMain(token, [id, destination, lists, reading, then](Core& main) mutable {
        bool ended = reading.stop_requested();
        reading.request_stop();  // lets the project's hold on it go
        if (ended) {
          then(main, Relisted{{}, destination, true});
          return true;
        }
        if (lists.simulators) main.send(id, ProjectFeature::SimulatorsResponse{*lists.simulators});
        if (lists.devices) main.send(id, ProjectFeature::DevicesResponse{*lists.devices});
        then(main, Relisted{{lists.simulators.has_value(), lists.devices.has_value()}, destination});
        return true;
      });
    });
  }

  void waitUntilSettled(const UUID& id, const AgentServer::Reply& reply) {
    Duration deadline = clock->now() + waitDeadline;
    auto settled = [id, deadline, reply](Core& core) {
      const ProjectFeature::State* project = core.state().projects.find(id);
      if (core.clock->now() < deadline && project && stillWorking(project->phase)) return false;
      reply(core.projectResponse(id, 200));
      return true;
    };
    if (settled(*this)) return;
    spawn([settled](std::stop_token token, Core& core) {
      while (core.clock->sleepFor(waitInterval, token)) {
        auto done = core.onMain(token, settled);
        if (!done || *done) return;
      }
    });
  }

  // Runs `body` on a thread of its own; stopped and joined when the router goes.
  void spawn(std::function<void(std::stop_token, Core&)> body) {
    std::uint64_t serial = ++workerSerial;
    std::weak_ptr<Core> weak = weak_from_this();
    workers.emplace(serial, std::jthread([this, weak, serial, body = std::move(body)](std::stop_token token) {
      body(token, *this);
      // The router joins every worker before it goes, so it is alive here.
      mainQueue.post([weak, serial] {
        if (auto core = weak.lock()) core->reap(serial);
      });
    }));
  }

  void reap(std::uint64_t serial) {
    auto it = workers.find(serial);
    if (it == workers.end()) return;
    it->second.join();
    workers.erase(it);
  }

  // Runs `job` on the main thread and returns its result; nothing when the worker is stopped first.
  std::optional<bool> onMain(std::stop_token token, std::function<bool(Core&)> job) {
    struct Handoff {
      std::mutex mutex;
      std::condition_variable_any done;
      std::optional<bool> result;
      bool finished = false;
    };
    auto handoff = std::make_shared<Handoff>();
    std::weak_ptr<Core> weak = weak_from_this();
    mainQueue.post([weak, handoff, job = std::move(job)] {
      std::optional<bool> result;
      if (auto core = weak.lock()) result = job(*core);
      {
        std::lock_guard lock(handoff->mutex);
        handoff->result = result;
        handoff->finished = true;
      }
      handoff->done.notify_all();
    });
    std::unique_lock lock(handoff->mutex);
    handoff->done.wait(lock, token, [&] { return handoff->finished; });
    return handoff->result;
  }

  void shutdown() {
    for (auto& [serial, worker] : workers) worker.request_stop();
    workers.clear();  // joins
  }
};

AgentRouter::AgentRouter(Store<AppFeature>& store, MainQueue& mainQueue, const Dependencies& dependencies,
                         std::function<std::int64_t()> hostMemoryBytes)
    : m_core(std::make_shared<Core>(store, mainQueue, dependencies, std::move(hostMemoryBytes))) {}

AgentRouter::~AgentRouter() { m_core->shutdown(); }

void AgentRouter::route(const HTTPRequest& request, AgentServer::Reply reply) { m_core->route(request, reply); }

const std::string& AgentRouter::routeList() {
  static const std::string text =
      "Corvale agent API (loopback only)\n"
      "\n"
      "GET  /status                            host RAM, every simulator with its memory, every project with its build state\n"
      "GET  /projects/{name}                   one project, with every parsed error and warning\n"
      "GET  /projects/{name}/log               tail of the last build/run log (plain text)\n"
      "POST /projects/{name}/build             build; optional JSON body {\"destination\": \"iPhone 17 Pro\" | udid | \"mac\"}\n"
      "POST /projects/{name}/run               build & run; same body; add ?wait=true to return once it is running or has failed\n"
      "POST /projects/{name}/stop              stop the build, or the running app\n"
      "POST /projects/{name}/reduce-memory     switch off background services the apps on that simulator do not need\n"
      "POST /projects/{name}/restore-services  switch them back on\n"
      "\n"
      "{name} is the project's name (case-insensitive) or its id.\n";
  return text;
}

}  // namespace corvale
