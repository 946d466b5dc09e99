#include "agent/AgentRouter.h"
#include "agent/AgentStatus.h"
#include "features/ProjectFeatureHarness.h"
#include "presenters/BuildMenuPresenter.h"
#include "support/DeepJson.h"
#include "support/FormatByteCount.h"
#include "support/LogStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace corvale {
namespace {

using nlohmann::json;
using PF = ProjectFeature;
using namespace std::chrono_literals;

const char* shopID = "11111111-2222-3333-4444-555555555555";
const char* cafeID = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

Project makeProject(std::string name, const char* id, std::optional<std::string> destination = std::nullopt) {
  Project project;
  project.id = *UUID::parse(id);
  project.name = name;
  project.path = "/Users/dev/" + name + "/" + name + ".xcodeproj";
  project.scheme = name;
  project.configuration = "Debug";
  project.destinationUDID = std::move(destination);
  return project;
}

Simulator makeSimulator(std::string id, std::string name, std::string runtime = "iOS 18.2",
                        Simulator::State state = Simulator::State::booted) {
  return Simulator{std::move(id), std::move(name), std::move(runtime), state, true};
}

// A real root store on fake clients, with the test's thread as the main thread.
struct RouterHarness {
  testing::TemporaryFolder home;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  Dependencies deps = [this] {
    Dependencies d = Dependencies::test();
    d.clock = clock;
    d.date = [] { return testing::testDate(); };
    d.paths = Paths::forHome(home.path());
    return d;
  }();
  ManualMainQueue queue;
  std::unique_ptr<Store<AppFeature>> store;
  std::unique_ptr<AgentRouter> router;

  ~RouterHarness() {
    router.reset();
    store.reset();
  }

  void start(std::vector<Project> projects, std::function<void(AppFeature::State&)> configure = nullptr) {
    router.reset();
    store.reset();
    auto state = AppFeature::State::make(*deps.shared, deps.paths);
    for (auto& project : projects) state.projects.append(PF::State::make(project, *deps.shared, deps.paths));
    if (configure) configure(state);
    store = std::make_unique<Store<AppFeature>>(std::move(state), AppFeature(deps), queue);
    router = std::make_unique<AgentRouter>(*store, queue, deps, [] { return std::int64_t(16) << 30; });
  }

  const PF::State& project(const char* id) { return *store->state().projects.find(*UUID::parse(id)); }

  std::shared_ptr<std::optional<HTTPResponse>> begin(const std::string& method, const std::string& target,
                                                     const std::string& body = "") {
    auto request = HTTPRequest::parse(method + " " + target + " HTTP/1.1\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
    auto answer = std::make_shared<std::optional<HTTPResponse>>();
    router->route(*request, [answer](HTTPResponse response) { *answer = std::move(response); });
    return answer;
  }

  template <class Predicate>
  bool pumpUntil(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      queue.runOne(5ms);
    }
    return true;
  }

  HTTPResponse request(const std::string& method, const std::string& target, const std::string& body = "") {
    auto answer = begin(method, target, body);
    EXPECT_TRUE(pumpUntil([&] { return answer->has_value(); })) << method << " " << target;
    return answer->value_or(HTTPResponse{});
  }
};

json bodyJSON(const HTTPResponse& response) { return json::parse(response.body); }
std::string errorOf(const HTTPResponse& response) { return bodyJSON(response).value("error", ""); }

// A build whose xcodebuild runs until the test ends it.
struct HeldBuild {
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::optional<EventStream<BuildEvent>::Continuation>> continuation =
      std::make_shared<std::optional<EventStream<BuildEvent>::Continuation>>();
  std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);

  std::function<EventStream<BuildEvent>(const BuildRequest&)> client() {
    return [*this](const BuildRequest&) {
      auto [stream, continuation] = EventStream<BuildEvent>::makeWithContinuation();
      std::lock_guard lock(*mutex);
      *this->continuation = std::move(continuation);
      ++*builds;
      return std::move(stream);
    };
  }
  void finish(int status) {
    std::lock_guard lock(*mutex);
    (*continuation)->yield(BuildEvent::finished(status));
    (*continuation)->finish();
  }
};

// Shop after a build that succeeded, set to a phone that is no longer listed, with SIM-1 listed: a start reads the
// lists again, the devices through the deviceClient.list the caller has set. Builds are held.
void startOnAnUnlistedPhone(RouterHarness& h, HeldBuild& held) {
  h.deps.xcodeClient.build = held.client();
  const Simulator s1 = makeSimulator("SIM-1", "iPhone 16", "iOS 18.2", Simulator::State::shutdown);
  h.deps.simulatorClient.list = [s1](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
    return std::vector{s1};
  };
  h.start({makeProject("Shop", shopID, "DEV-UNPLUGGED")}, [&](AppFeature::State& state) {
    auto& project = *state.projects.find(*UUID::parse(shopID));
    project.availableSimulators.append(s1);
    project.devicesListed = true;
    project.phase = BuildPhase::succeeded;
    project.statusMessage = "Build succeeded.";
  });
}

TEST(AgentRouter, RouteList) {
  RouterHarness h;
  h.start({});
  for (const char* target : {"/", "/help", "/help/"}) {
    auto response = h.request("GET", target);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "text/plain");
    EXPECT_EQ(response.body, AgentRouter::routeList());
  }
  EXPECT_EQ(AgentRouter::routeList().size(), 867u);
  EXPECT_EQ(AgentRouter::routeList().substr(0, 35), "Corvale agent API (loopback only)\n\n");
}

TEST(AgentRouter, NoRouteAndNoProjectMessages) {
  RouterHarness h;
  h.start({makeProject("Shop", shopID)});
  struct Case {
    std::string method, target;
    int status;
    std::string error;
  };
  std::vector<Case> cases = {
      {"GET", "/Status", 404, "No route for GET /Status. GET / lists the routes."},
      {"PUT", "/status", 404, "No route for PUT /status. GET / lists the routes."},
      {"HEAD", "/", 404, "No route for HEAD /. GET / lists the routes."},
      {"POST", "/status", 404, "No route for POST /status. GET / lists the routes."},
      {"get", "/nowhere/at/all", 404, "No route for GET /nowhere/at/all. GET / lists the routes."},
      {"GET", "/projects/Nope/anything", 404, "No project named \"Nope\". GET /status lists them."},
      {"GET", "/projects/Shop/log/extra", 404, "No route for GET /projects/Shop/log/extra. GET / lists the routes."},
      {"POST", "/projects/Shop", 404, "No route for POST /projects/Shop. GET / lists the routes."},
      {"POST", "/projects/Nope/build", 404, "No project named \"Nope\". GET /status lists them."},
      {"POST", "/projects/Shop/Build", 404, "Unknown action \"Build\". GET / lists the routes."},
  };
  for (const auto& c : cases) {
    auto response = h.request(c.method, c.target);
    EXPECT_EQ(response.status, c.status) << c.target;
    EXPECT_EQ(response.contentType, "application/json");
    EXPECT_EQ(bodyJSON(response), json({{"error", c.error}})) << c.target;
  }
}

TEST(AgentRouter, StatusAndProjectAnswers) {
  RouterHarness h;
  h.start({makeProject("Shop", shopID, "SIM-A"), makeProject("Cafe", cafeID)}, [](AppFeature::State& state) {
    state.simulators = {makeSimulator("SIM-A", "iPhone 16 Pro"), makeSimulator("SIM-B", "iPad", "iOS 17.5",
                                                                                  Simulator::State::shutdown)};
    state.slimStatus.set({{"SIM-A", SimulatorSlimStatus{12, SimulatorFootprint{30, 2LL << 30}}}});
    auto& shop = *state.projects.find(*UUID::parse(shopID));
    for (int i = 0; i < 51; ++i) {
      BuildIssue issue;
      issue.id = UUID::random();
      issue.severity = i == 0 ? IssueSeverity::error : IssueSeverity::warning;
      issue.message = "issue " + std::to_string(i);
      shop.issues.append(issue);
    }
  });
  for (const char* target : {"/status", "/status/", "//status"}) {
    auto response = h.request("GET", target);
    ASSERT_EQ(response.status, 200) << target;
    json status = bodyJSON(response);
    std::vector<std::string> keys;
    for (const auto& [key, value] : status.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"bootedSimulatorsMemory", "bootedSimulatorsMemoryBytes", "corvale", "host",
                                              "projects", "simulators"}));
    EXPECT_EQ(status["corvale"]["baseURL"], "http://127.0.0.1:4747");
    EXPECT_EQ(status["host"], json({{"memoryBytes", 16LL << 30}, {"memory", formatMemoryByteCount(16LL << 30)}}));
    EXPECT_EQ(status["bootedSimulatorsMemoryBytes"], 2LL << 30);
    EXPECT_EQ(status["simulators"][0]["projects"], json({"Shop"}));
    EXPECT_EQ(status["simulators"][0]["servicesOff"], 12);
    EXPECT_EQ(status["simulators"][1]["projects"], json::array());
    EXPECT_EQ(status["projects"][0]["issues"].size(), 50u);
    EXPECT_EQ(status["projects"][0]["issuesTruncated"], true);
    EXPECT_EQ(status["projects"][0]["warnings"], 50);
    EXPECT_EQ(status["projects"][0]["destination"]["name"], "iPhone 16 Pro \u00b7 iOS 18.2");
    EXPECT_EQ(status["projects"][1]["name"], "Cafe");
  }
  // By name or id, without regard to case; every issue in a project's own answer.
  for (std::string name : {"Shop", "shop", "SHOP", "11111111-2222-3333-4444-555555555555",
                           "11111111-2222-3333-4444-555555555555"}) {
    auto response = h.request("GET", "/projects/" + name);
    ASSERT_EQ(response.status, 200) << name;
    EXPECT_EQ(bodyJSON(response)["issues"].size(), 51u);
    EXPECT_EQ(bodyJSON(response)["issuesTruncated"], false);
  }
  EXPECT_EQ(bodyJSON(h.request("GET", "/projects/aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"))["name"], "Cafe");
}

TEST(AgentRouter, FirstOfTwoNamesDifferingInCaseAndNonAsciiFolding) {
  RouterHarness h;
  h.start({makeProject("Caf\u00c9", shopID), makeProject("caf\u00e9", cafeID)});
  EXPECT_EQ(bodyJSON(h.request("GET", "/projects/CAF%C3%A9"))["id"], shopID);
}

TEST(AgentRouter, LogTail) {
  RouterHarness h;
  h.start({makeProject("Shop", shopID)});
  auto empty = h.request("GET", "/projects/Shop/log");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.contentType, "text/plain");
  EXPECT_EQ(empty.body, "");
  {
    auto writer = LogStore::Writer::make(LogStore::url(h.deps.paths, *UUID::parse(shopID)), true);
    writer->write("Compiling Shop.swift");
    writer->write("** BUILD SUCCEEDED **");
  }
  EXPECT_EQ(h.request("GET", "/projects/shop/log").body, "Compiling Shop.swift\n** BUILD SUCCEEDED **\n");
}

TEST(AgentRouter, BuildRefusalsSendNothing) {
  RouterHarness h;
  h.start({makeProject("Shop", shopID, "SIM-A"), makeProject("NoScheme", cafeID)}, [](AppFeature::State& state) {
    state.simulators = {makeSimulator("SIM-A", "iPhone 16 Pro")};
    state.projects.find(*UUID::parse(shopID))->availableSimulators.append(makeSimulator("SIM-A", "iPhone 16 Pro"));
    auto& noScheme = *state.projects.find(*UUID::parse(cafeID));
    noScheme.project.scheme.reset();
    noScheme.project.destinationUDID = Project::macDestinationID;
  });
  auto response = h.request("POST", "/projects/Shop/build", R"({"destination": "iPad Air"})");
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(errorOf(response), "No simulator or device matches \"iPad Air\". GET /status lists them.");
  response = h.request("POST", "/projects/NoScheme/run");
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(errorOf(response), "Select a scheme first.");
  EXPECT_EQ(h.project(cafeID).phase, BuildPhase::idle);

  // Busy: names the project as saved, its phase title, and the name as requested in the stop route.
  h.start({makeProject("MyApp", shopID, "SIM-A")}, [](AppFeature::State& state) {
    state.projects.find(*UUID::parse(shopID))->phase = BuildPhase::installing;
  });
  response = h.request("POST", "/projects/myapp/build", R"({"destination": "mac"})");
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(errorOf(response), "MyApp is busy (Installing\u2026). POST /projects/myapp/stop first.");
  EXPECT_EQ(h.project(shopID).project.destinationUDID, "SIM-A");

  // The forced-update floor refuses before anything else, the destination included.
  h.start({makeProject("Shop", shopID, "SIM-A")}, [](AppFeature::State& state) {
    state.requiredUpdate = MinimumVersion{"9.0", 1};
  });
  response = h.request("POST", "/projects/Shop/run", R"({"destination": "mac"})");
  EXPECT_EQ(response.status, 503);
  EXPECT_EQ(errorOf(response), "Corvale needs an update before it can build.");
  EXPECT_EQ(h.project(shopID).project.destinationUDID, "SIM-A");
}

TEST(AgentRouter, BuildStartsWithTheRequestedDestination) {
  RouterHarness h;
  HeldBuild held;
  h.deps.xcodeClient.build = held.client();
  auto configure = [](AppFeature::State& state) {
    state.simulators = {makeSimulator("SIM-1", "iPhone 17 Pro", "iOS 26.0"), makeSimulator("SIM-2", "iPhone 17 Pro"),
                        makeSimulator("SIM-3", "iPad")};
    auto& shop = *state.projects.find(*UUID::parse(shopID));
    for (const auto& simulator : state.simulators) shop.availableSimulators.append(simulator);
    shop.availableDevices.append(Device{"DEV-1", "Ann's iPhone", "18.1"});
  };
  struct Case {
    std::string body;
    std::optional<std::string> destination;
  };
  std::vector<Case> cases = {
      {R"({"destination": "MAC"})", Project::macDestinationID},
      {R"({"destination": "iphone 17 pro"})", "SIM-1"},
      {R"({"destination": "iPhone 17 Pro \u00b7 iOS 18.2"})", "SIM-2"},
      {R"({"destination": "sim-3"})", "SIM-3"},
      {R"({"destination": "Ann's iPhone"})", "DEV-1"},
      {R"({"destination": 42})", "SIM-3"},
      {"not json", "SIM-3"},
      {"[1]", "SIM-3"},
  };
  for (const auto& c : cases) {
    h.start({makeProject("Shop", shopID, "SIM-3")}, configure);
    auto response = h.request("POST", "/projects/Shop/build", c.body);
    EXPECT_EQ(response.status, 202) << c.body;
    EXPECT_EQ(bodyJSON(response)["phase"], "building") << c.body;
    EXPECT_EQ(h.project(shopID).project.destinationUDID, c.destination) << c.body;
  }
}

// The project's own lists predate the requested destination: they are listed again before the build. A simulator
// made since is built on; one that is gone is refused, and a refused request leaves the user's choice as it was,
// in the window and in the saved list.
TEST(AgentRouter, DestinationTheProjectDoesNotListYetIsListedAgain) {
  struct Case {
    const char* name;
    std::vector<Simulator> simctlLists;  // what listing the simulators answers now
    std::optional<std::string> scheme;
    std::string body;
    int status;
    std::string error;                       // for a refusal
    std::optional<std::string> destination;  // the project's afterwards
  };
  const Simulator s1 = makeSimulator("SIM-1", "iPhone 16", "iOS 18.2", Simulator::State::shutdown);
  const Simulator s3 = makeSimulator("SIM-3", "iPhone 17 Pro", "iOS 18.2", Simulator::State::shutdown);
  const std::string gone = "That destination is no longer available \u2014 pick one.";
  const std::vector<Case> cases = {
      {"made since the project listed", {s1, s3}, "Shop", R"({"destination": "iPhone 17 Pro"})", 202, "", "SIM-3"},
      {"gone since the monitor listed", {s1}, "Shop", R"({"destination": "iPhone 17 Pro"})", 409, gone, "SIM-1"},
      {"refused for another reason", {s1}, std::nullopt, R"({"destination": "mac"})", 409, "Select a scheme first.",
       "SIM-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouterHarness h;
    HeldBuild held;
    h.deps.xcodeClient.build = held.client();
    h.deps.simulatorClient.list = [listed = c.simctlLists](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
      return listed;
    };
    h.deps.deviceClient.list = [](std::stop_token) -> Result<std::vector<Device>, DeviceError> {
      return std::vector<Device>{};
    };
    Project shop = makeProject("Shop", shopID, "SIM-1");
    shop.scheme = c.scheme;
    h.start({shop}, [&](AppFeature::State& state) {
      state.simulators = {s1, s3};
      auto& project = *state.projects.find(*UUID::parse(shopID));
      project.availableSimulators.append(s1);
      project.devicesListed = true;
      project.statusMessage = "Build succeeded.";  // what the window showed before
    });
    const auto savedBefore = h.store->state().savedProjects.get();
    auto response = h.request("POST", "/projects/Shop/build", c.body);
    EXPECT_EQ(response.status, c.status);
    const auto saved = h.store->state().savedProjects.get();
    if (c.status == 202) {
      EXPECT_EQ(bodyJSON(response)["phase"], "building");
      EXPECT_TRUE(h.project(shopID).availableSimulators.contains("SIM-3"));
      ASSERT_EQ(saved.size(), 1u);
      EXPECT_EQ(saved[0].destinationUDID, c.destination);
    } else {
      EXPECT_EQ(errorOf(response), c.error);
      // Nothing in the window or in the saved list changed.
      EXPECT_EQ(h.project(shopID).statusMessage, "Build succeeded.");
      EXPECT_EQ(saved, savedBefore);
    }
    EXPECT_EQ(h.project(shopID).project.destinationUDID, c.destination);
  }
}

// A device listing that never answers (a wedged device service) holds the request only until the limit: the
// listing is ended, counts as failed, and the build starts on the saved phone.
TEST(AgentRouter, ADeviceListingThatNeverAnswersHoldsABuildOnlyUntilTheLimit) {
  RouterHarness h;
  HeldBuild held;
  auto listing = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  h.deps.deviceClient.list = [listing, ended](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
    *listing = true;
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, token, [] { return false; });
    *ended = true;
    return Failure{DeviceError::listFailed("")};
  };
  startOnAnUnlistedPhone(h, held);
  auto answer = h.begin("POST", "/projects/Shop/build");
  // The device listing has started under the listing's limit: a limit passed before it would skip it.
  ASSERT_TRUE(h.pumpUntil([&] { return *listing && h.clock->sleeperCount() == 1; }));
  EXPECT_FALSE(answer->has_value());
  h.clock->advance(ProjectFeature::FreshLists::limit);
  ASSERT_TRUE(h.pumpUntil([&] { return answer->has_value(); }));
  EXPECT_TRUE(*ended);
  EXPECT_EQ((*answer)->status, 202);
  EXPECT_EQ(bodyJSON(**answer)["phase"], "building");
  EXPECT_EQ(h.project(shopID).project.destinationUDID, "DEV-UNPLUGGED");
  EXPECT_TRUE(h.pumpUntil([&] { return *held.builds == 1; }));
}

// What the window does while an agent's build or run reads the lists again decides the answer. Every Stop ends the
// reading at once, as it ends the window's, and nothing starts; lists read for a destination the window has changed
// since start nothing either. The held device listing fails once the gate opens, so a reading left running would
// pass and build on the phone.
TEST(AgentRouter, WhatTheWindowDoesWhileABuildReadsTheListsDecidesTheAnswer) {
  struct Case {
    const char* name;
    std::string target;
    std::function<void(RouterHarness&)> meanwhile;
    bool ends;  // the reading is ended before the gate opens
    std::string error;
    std::optional<std::string> destination;  // the project's afterwards
  };
  const UUID id = *UUID::parse(shopID);
  const std::vector<Case> cases = {
      {"Stop through the agent", "/projects/Shop/build",
       [](RouterHarness& h) { EXPECT_EQ(h.request("POST", "/projects/Shop/stop").status, 200); }, true, "Stopped.",
       "DEV-UNPLUGGED"},
      {"Stop from the Build menu", "/projects/Shop/run",
       [id](RouterHarness& h) {
         h.store->send(AppFeature::ProjectsAction{id, BuildMenuPresenter::action(BuildMenuItem::Command::stop)});
       },
       true, "Stopped.", "DEV-UNPLUGGED"},
      {"a simulator picked in the window", "/projects/Shop/build",
       [id](RouterHarness& h) { h.store->send(AppFeature::ProjectsAction{id, PF::SimulatorSelected{"SIM-1"}}); }, false,
       "Corvale did not start the build.", "SIM-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouterHarness h;
    HeldBuild held;
    auto gate = std::make_shared<TestGate>(h.clock->parking());
    auto ended = std::make_shared<std::atomic<bool>>(false);
    h.deps.deviceClient.list = [gate, ended](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
      if (!gate->wait(token)) *ended = true;
      return Failure{DeviceError::listFailed("")};
    };
    startOnAnUnlistedPhone(h, held);  // an earlier build's status, which no answer here repeats
    auto answer = h.begin("POST", c.target);
    ASSERT_TRUE(h.pumpUntil([&] { return gate->waiting() == 1; }));
    c.meanwhile(h);
    if (!c.ends) gate->open();
    if (!h.pumpUntil([&] { return answer->has_value(); })) {
      ADD_FAILURE() << "no answer";
      continue;
    }
    EXPECT_EQ(*ended, c.ends);
    gate->open();
    EXPECT_EQ((*answer)->status, 409);
    EXPECT_EQ(errorOf(**answer), c.error);
    EXPECT_EQ(*held.builds, 0);
    EXPECT_FALSE(isBusy(h.project(shopID).phase));
    EXPECT_EQ(h.project(shopID).project.destinationUDID, c.destination);
  }
}

// A start in the window reads the lists again too, for the same unlisted destination. It ends an agent's reading
// as a Stop does, but the status then showing is an earlier build's, so the answer does not repeat it. An agent's
// reading ends nothing: the user's start still builds whichever reading began first.
TEST(AgentRouter, AStartInTheWindowEndsAnAgentsReadingOfTheListsAndNeverTheReverse) {
  struct Case {
    const char* name;
    bool windowFirst;  // the window's reading began before the agent's
    BuildMenuItem::Command command;
    std::string target;
    std::string error;
  };
  const UUID id = *UUID::parse(shopID);
  const std::vector<Case> cases = {
      {"\u2318B while the agent's build reads", false, BuildMenuItem::Command::build, "/projects/Shop/build",
       "Corvale did not start the build."},
      {"\u2318R while the agent's run reads", false, BuildMenuItem::Command::buildAndRun, "/projects/Shop/run",
       "Corvale did not start the build."},
      {"the agent's run while \u2318B reads", true, BuildMenuItem::Command::build, "/projects/Shop/run",
       "Shop is busy (Building\u2026). POST /projects/Shop/stop first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RouterHarness h;
    HeldBuild held;
    // Each reading's device listing waits at a gate of its own, in the order they began, and fails once it opens.
    struct Reading {
      std::shared_ptr<TestGate> gate;
      std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    const std::vector<Reading> readings = {{std::make_shared<TestGate>(h.clock->parking())},
                                           {std::make_shared<TestGate>(h.clock->parking())}};
    auto calls = std::make_shared<std::atomic<std::size_t>>(0);
    h.deps.deviceClient.list = [readings, calls](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
      const Reading& reading = readings.at((*calls)++);
      if (!reading.gate->wait(token)) *reading.ended = true;
      return Failure{DeviceError::listFailed("")};
    };
    startOnAnUnlistedPhone(h, held);
    const Reading& window = readings[c.windowFirst ? 0 : 1];
    const Reading& agent = readings[c.windowFirst ? 1 : 0];
    auto startInTheWindow = [&] { h.store->send(AppFeature::ProjectsAction{id, BuildMenuPresenter::action(c.command)}); };

    std::shared_ptr<std::optional<HTTPResponse>> answer;
    if (c.windowFirst) {
      startInTheWindow();
      ASSERT_TRUE(h.pumpUntil([&] { return window.gate->waiting() == 1; }));
      answer = h.begin("POST", c.target);
      ASSERT_TRUE(h.pumpUntil([&] { return agent.gate->waiting() == 1; }));
    } else {
      answer = h.begin("POST", c.target);
      ASSERT_TRUE(h.pumpUntil([&] { return agent.gate->waiting() == 1; }));
      startInTheWindow();
      // Answered before the window's reading goes on, so its build can't be what the answer reports.
      ASSERT_TRUE(h.pumpUntil([&] { return answer->has_value() && window.gate->waiting() == 1; }));
    }
    window.gate->open();
    h.pumpUntil([&] { return (answer->has_value() && *held.builds == 1) || *window.ended; });
    EXPECT_FALSE(*window.ended);
    EXPECT_EQ(*held.builds, 1);
    if (!answer->has_value()) {
      ADD_FAILURE() << "no answer";
      continue;
    }
    EXPECT_TRUE(*agent.ended);
    EXPECT_EQ((*answer)->status, 409);
    EXPECT_EQ(errorOf(**answer), c.error);
    EXPECT_EQ(h.project(shopID).phase, BuildPhase::building);
    EXPECT_EQ(h.project(shopID).runAfterBuild, c.command == BuildMenuItem::Command::buildAndRun);
    EXPECT_EQ(h.project(shopID).project.destinationUDID, "DEV-UNPLUGGED");
  }
}

TEST(AgentRouter, WaitAnswersOnceTheBuildSettles) {
  RouterHarness h;
  HeldBuild held;
  h.deps.xcodeClient.build = held.client();
  h.start({makeProject("Shop", shopID, Project::macDestinationID)});
  auto answer = h.begin("POST", "/projects/Shop/build?wait=1");
  // The ticker and the wait sleep on the clock; the main thread stays free.
  ASSERT_TRUE(h.pumpUntil([&] { return h.clock->sleeperCount() == 2; }));
  auto during = h.request("GET", "/status");
  EXPECT_EQ(during.status, 200);
  EXPECT_EQ(bodyJSON(during)["projects"][0]["phase"], "building");
  h.clock->advance(500ms);
  ASSERT_TRUE(h.pumpUntil([&] { return h.clock->sleeperCount() == 2; }));
  EXPECT_FALSE(answer->has_value());

  ASSERT_TRUE(h.pumpUntil([&] { return *held.builds == 1; }));  // the build effect has its stream
  held.finish(0);
  ASSERT_TRUE(h.pumpUntil([&] { return h.project(shopID).phase == BuildPhase::succeeded; }));
  // A status answer asked for again reflects the change, not the answer before it.
  EXPECT_EQ(bodyJSON(h.request("GET", "/status"))["projects"][0]["phase"], "succeeded");
  h.clock->advance(500ms);
  ASSERT_TRUE(h.pumpUntil([&] { return answer->has_value(); }));
  EXPECT_EQ((*answer)->status, 200);
  EXPECT_EQ(bodyJSON(**answer)["phase"], "succeeded");
}

TEST(AgentRouter, WaitEndsAtTheDeadlineWithThePhaseThenCurrent) {
  RouterHarness h;
  HeldBuild held;
  h.deps.xcodeClient.build = held.client();
  h.start({makeProject("Shop", shopID, Project::macDestinationID)});
  auto answer = h.begin("POST", "/projects/Shop/run?wait=true");
  ASSERT_TRUE(h.pumpUntil([&] { return h.clock->sleeperCount() == 2; }));
  h.clock->advance(AgentRouter::waitDeadline);
  ASSERT_TRUE(h.pumpUntil([&] { return answer->has_value(); }));
  EXPECT_EQ((*answer)->status, 200);
  EXPECT_EQ(bodyJSON(**answer)["phase"], "building");
}

TEST(AgentRouter, WaitForAProjectRemovedMeanwhileAnswersGone) {
  RouterHarness h;
  HeldBuild held;
  h.deps.xcodeClient.build = held.client();
  h.start({makeProject("Shop", shopID, Project::macDestinationID)});
  auto answer = h.begin("POST", "/projects/Shop/build?wait=yes");
  ASSERT_TRUE(h.pumpUntil([&] { return h.clock->sleeperCount() == 2; }));
  h.store->send(AppFeature::RemoveProject{*UUID::parse(shopID)});
  ASSERT_TRUE(h.pumpUntil([&] { return h.clock->sleeperCount() == 1; }));
  h.clock->advance(500ms);
  ASSERT_TRUE(h.pumpUntil([&] { return answer->has_value(); }));
  EXPECT_EQ((*answer)->status, 404);
  EXPECT_EQ(errorOf(**answer), "The project is gone.");
}

TEST(AgentRouter, StopOnAnIdleProject) {
  RouterHarness h;
  h.start({makeProject("Shop", shopID)});
  auto response = h.request("POST", "/projects/shop/stop", "garbage");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(bodyJSON(response)["phase"], "stopped");
  EXPECT_EQ(bodyJSON(response)["status"], "Stopped.");
}

// A body nested far past the stack is answered as an empty one, and the store keeps serving.
TEST(AgentRouter, DeepBodiesCountAsEmpty) {
  RouterHarness h;
  HeldBuild held;
  h.deps.xcodeClient.build = held.client();
  auto start = [&] {
    h.start({makeProject("Shop", shopID, Project::macDestinationID), makeProject("NoScheme", cafeID)},
            [](AppFeature::State& state) {
              auto& noScheme = *state.projects.find(*UUID::parse(cafeID));
              noScheme.project.scheme.reset();
              noScheme.project.destinationUDID = Project::macDestinationID;
            });
  };
  const std::vector<std::string> deepBodies = {testing::deepObject(150000), testing::deepArray(500000)};
  for (const std::string target : {"/projects/Shop/stop", "/projects/NoScheme/build", "/projects/Shop/deploy",
                                   "/projects/Nope/run", "/projects/Shop/build"}) {
    start();
    auto expected = h.request("POST", target);
    for (const auto& body : deepBodies) {
      ASSERT_LE(body.size(), HTTPRequest::maxBytes);
      start();
      auto response = h.request("POST", target, body);
      EXPECT_EQ(response.status, expected.status) << target;
      EXPECT_EQ(response.body, expected.body) << target;
      EXPECT_EQ(h.request("GET", "/status").status, 200) << target;
    }
  }
}

TEST(AgentRouter, MemoryRoutes) {
  RouterHarness h;
  h.start({makeProject("OnMac", shopID, Project::macDestinationID), makeProject("Slimming", cafeID, "SIM-1")},
          [](AppFeature::State& state) {
            auto& slimming = *state.projects.find(*UUID::parse(cafeID));
            slimming.availableSimulators.append(makeSimulator("SIM-1", "iPhone 16"));
            slimming.isSlimming = true;
          });
  auto response = h.request("POST", "/projects/OnMac/reduce-memory");
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(errorOf(response), "OnMac is not set to a simulator.");
  // A change already running on it: nothing new starts and the answer says it is under way.
  response = h.request("POST", "/projects/slimming/restore-services");
  EXPECT_EQ(response.status, 202);
  EXPECT_EQ(bodyJSON(response)["reducingMemory"], true);
}

// Lists the window never loaded (the project was not shown since launch) are loaded before the action, so the
// answer is the one the window would give instead of "not set to a simulator".
TEST(AgentRouter, LoadsListsTheWindowNeverLoaded) {
  RouterHarness h;
  auto listed = std::make_shared<std::atomic<int>>(0);
  h.deps.simulatorClient.list = [listed](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
    ++*listed;
    return std::vector<Simulator>{makeSimulator("SIM-OLD", "iPhone 12", "iOS 17.5")};
  };
  h.deps.deviceClient.list = [](std::stop_token) -> Result<std::vector<Device>, DeviceError> {
    return std::vector<Device>{};
  };
  h.start({makeProject("Shop", shopID, "SIM-OLD")});
  auto response = h.request("POST", "/projects/Shop/reduce-memory");
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(errorOf(response),
            "Reducing memory on iPhone 12 \u00b7 iOS 17.5 needs an iOS 18 or newer runtime \u2014 older ones forget "
            "the change on reboot.");
  EXPECT_EQ(*listed, 1);
  EXPECT_EQ(h.project(shopID).availableSimulators.size(), 1u);
}

}  // namespace
}  // namespace corvale
