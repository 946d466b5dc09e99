// The agent API end to end: real sockets, a real root store after onAppear, the stand-in toolchain, and the real
// clients found on the machine (each test skips when its client is missing).
#include "agent/AgentServer.h"
#include "features/AppFeature.h"
#include "runtime/Store.h"
#include "features/StandInHarness.h"
#include "support/DeepJson.h"
#include "support/Eventually.h"
#include "support/LoopbackClient.h"
#include "support/MainThread.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

namespace corvale {
namespace {

using nlohmann::json;

bool onPath(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a shell command (a real client) and returns what it printed.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, count);
    ::pclose(pipe);
  }
  return out;
}

struct AgentAPIIntegration : ::testing::Test {
  // Its clients and stand-in; the main thread here is a thread of its own, so curl and friends can block.
  testing::StandInHarness standIn;
  FakeXcode& fake = standIn.fake;
  Dependencies& deps = standIn.deps;
  testing::MainThread main;
  std::unique_ptr<Store<AppFeature>> store;
  std::unique_ptr<AgentServer> server;
  std::uint16_t port = 0;

  void SetUp() override {
    Project project;
    project.id = UUID::random();
    project.name = "SyncUps";
    project.path = (fake.copyProject("SyncUps") / "SyncUps.xcodeproj").string();
    project.scheme = "SyncUps";
    project.configuration = "Debug";
    project.destinationUDID = Project::macDestinationID;
    main.sync([&] {
      auto state = AppFeature::State::make(*deps.shared, deps.paths);
      state.savedProjects.set(IdentifiedVector<Project>{project});
      store = std::make_unique<Store<AppFeature>>(std::move(state), AppFeature(deps), main.queue());
      store->send(AppFeature::OnAppear{});
      server = std::make_unique<AgentServer>(0);
      server->attach(*store, main.queue(), deps);
      server->start();
      port = server->port();
    });
  }
  void TearDown() override {
    main.sync([&] {
      server.reset();
      store.reset();
    });
  }

  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

TEST_F(AgentAPIIntegration, CurlBuildsThroughTheStandIn) {
  if (!onPath("curl")) GTEST_SKIP() << "curl is not on this machine";
  std::string routes = run("curl -s " + url("/"));
  EXPECT_EQ(routes.substr(0, 33), "Corvale agent API (loopback only)");
  std::string answer = run("curl -s -w '\\n%{http_code}' -X POST " + url("/projects/SyncUps/build"));
  auto split = answer.rfind('\n');
  ASSERT_NE(split, std::string::npos) << answer;
  EXPECT_EQ(answer.substr(split + 1), "202");
  EXPECT_EQ(json::parse(answer.substr(0, split))["phase"], "building");
  // The stand-in's xcodebuild ran the build.
  EXPECT_TRUE(testing::eventually([&] { return !fake.calls("xcrun", {"xcodebuild", "build"}).empty(); }));
  json stopped = json::parse(run("curl -s -X POST " + url("/projects/syncups/stop")));
  EXPECT_EQ(stopped["phase"], "stopped");
  EXPECT_EQ(run("curl -s -o /dev/null -w '%{http_code}' -H 'Origin: https://example.com' " + url("/status")), "403");
}

TEST_F(AgentAPIIntegration, DeepBodyLeavesTheServerAnswering) {
  const std::string body = testing::deepObject(150000);
  auto answer = testing::exchange(port, "POST /projects/SyncUps/stop HTTP/1.1\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(testing::statusOf(answer), 200);
  EXPECT_EQ(json::parse(testing::bodyOf(answer))["phase"], "stopped");
  EXPECT_EQ(testing::statusOf(testing::exchange(port, "GET /status HTTP/1.1\r\n\r\n")), 200);
}

TEST_F(AgentAPIIntegration, PythonRunWaitSettles) {
  if (!onPath("python3")) GTEST_SKIP() << "python3 is not on this machine";
  std::string script =
      "import http.client, json, sys\n"
      "c = http.client.HTTPConnection('127.0.0.1', " + std::to_string(port) + ", timeout=600)\n"
      "c.request('POST', '/projects/SyncUps/run?wait=true', body=json.dumps({'destination': 'mac'}))\n"
      "r = c.getresponse()\n"
      "print(r.status, json.loads(r.read())['phase'])\n"
      "c = http.client.HTTPConnection('127.0.0.1', " + std::to_string(port) + ", timeout=60)\n"
      "c.request('GET', '/projects/SyncUps/log')\n"
      "r = c.getresponse()\n"
      "print(r.status, r.getheader('Content-Type'), len(r.read()) > 0)\n";
  std::string out = run("python3 -c \"$(cat <<'PY'\n" + script + "PY\n)\"");
  EXPECT_TRUE(out.rfind("200 succeeded\n", 0) == 0 || out.rfind("200 failed\n", 0) == 0) << out;
  EXPECT_NE(out.find("200 text/plain; charset=utf-8 True"), std::string::npos) << out;
}

// simctl installs the app and then will not launch it: a waiting run answers with that failure.
TEST_F(AgentAPIIntegration, RunWaitReportsALaunchTheToolRefused) {
  const std::string udid = fake.simulators().front().udid;
  fake.fail("xcrun", {"simctl", "launch"},
            {"An error was encountered processing the command (domain=FBSOpenApplicationServiceErrorDomain, code=4):",
             "The request to open \"co.pointfree.SyncUps\" failed."},
            4);
  ASSERT_TRUE(testing::eventually([&] { return main.sync([&] { return !store->state().simulators.empty(); }); }));
  const std::string body = "{\"destination\": \"" + udid + "\"}";
  auto answer = testing::exchange(port, "POST /projects/SyncUps/run?wait=true HTTP/1.1\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_EQ(testing::statusOf(answer), 200) << answer;
  json project = json::parse(testing::bodyOf(answer));
  EXPECT_EQ(project["phase"], "failed");
  EXPECT_EQ(project["status"], "simctl failed:\nAn error was encountered processing the command "
                               "(domain=FBSOpenApplicationServiceErrorDomain, code=4):\nThe request to open "
                               "\"co.pointfree.SyncUps\" failed.");
}

// simctl and devicectl hold their launch line in their buffer when they write into a pipe; a waiting run still
// answers once the app runs with its console attached, and Stop ends it.
TEST_F(AgentAPIIntegration, RunWaitAnswersOnceTheAppRunsWithItsConsole) {
  auto devices = deps.deviceClient.list({});
  ASSERT_TRUE(devices.hasValue() && !devices->empty());
  const std::string iPhone = devices->front().id;
  const std::string udid = fake.simulators().front().udid;
  main.sync([&] {
    store->send(AppFeature::ProjectsAction{store->state().projects.begin()->project.id, ProjectFeature::OnAppear{}});
  });
  ASSERT_TRUE(testing::eventually([&] {
    return main.sync([&] {
      return !store->state().simulators.empty() && !store->state().projects.begin()->availableDevices.empty();
    });
  }));
  for (const std::string& destination : {udid, iPhone}) {
    SCOPED_TRACE(destination);
    const std::string body = "{\"destination\": \"" + destination + "\"}";
    auto answer = testing::exchange(port, "POST /projects/SyncUps/run?wait=true HTTP/1.1\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\n\r\n" + body);
    ASSERT_EQ(testing::statusOf(answer), 200) << answer;
    json project = json::parse(testing::bodyOf(answer));
    EXPECT_EQ(project["phase"], "running");
    EXPECT_EQ(project["status"], "Running \u2014 console attached.");
    EXPECT_EQ(fake.world().at("processes").size(), 1u) << "the console tool runs with the app";

    auto stopped = testing::exchange(port, "POST /projects/SyncUps/stop HTTP/1.1\r\n\r\n");
    EXPECT_EQ(json::parse(testing::bodyOf(stopped))["phase"], "stopped");
    EXPECT_TRUE(testing::eventually([&] { return fake.world().at("processes").empty(); })) << "the console still runs";
  }
  EXPECT_EQ(fake.calls("xcrun", {"simctl", "terminate", udid, "co.pointfree.SyncUps"}).size(), 1u);
}

TEST_F(AgentAPIIntegration, NodeFetchReadsStatusAndProject) {
  if (!onPath("node")) GTEST_SKIP() << "node is not on this machine";
  std::string script =
      "(async () => {\n"
      "  const s = await fetch('" + url("/status") + "'); const status = await s.json();\n"
      "  const p = await fetch('" + url("/projects/SyncUps/reduce-memory") + "', {method: 'POST', body: '{}'});\n"
      "  const e = await p.json();\n"
      "  console.log(s.status, status.projects[0].name, p.status, e.error);\n"
      "})();\n";
  std::string out = run("node -e \"$(cat <<'JS'\n" + script + "JS\n)\"");
  EXPECT_EQ(out, "200 SyncUps 409 SyncUps is not set to a simulator.\n");
}

}  // namespace
}  // namespace corvale
