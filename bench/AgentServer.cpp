// GET /status over loopback: 20 projects and 10 simulators, 8 client threads, each request on a fresh connection,
// while the stand-in xcodebuild streams a build with diagnostics into one of the projects.
// Targets: at least 5,000 requests a second with p99 under 10 ms.
#include "agent/AgentServer.h"
#include "features/AppFeature.h"
#include "runtime/Store.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"
#include "support/LoopbackClient.h"
#include "support/MainThread.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace corvale {
namespace {

using namespace std::chrono_literals;

constexpr int clientThreads = 8;
constexpr int requestsPerThread = 2000;

std::filesystem::path makeStreamingProject(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Big.xcodeproj" / "project.xcworkspace");
  std::ofstream log(folder / "big.log");
  for (int i = 0; i < 20000; ++i) {
    if (i % 50 == 0) log << "/src/Big/File" << i << ".swift:" << (i % 500 + 1) << ":7: warning: variable 'x" << i << "' was never used\n";
    else log << "CompileSwift normal arm64 /src/Big/File" << i << ".swift (in target 'Big' from project 'Big')\n";
  }
  std::ofstream(folder / "fake-xcode.json")
      << R"({"schemes": ["Big"], "platforms": ["macOS"], "build": {"log": "big.log", "lineDelayMs": 1, "repeat": 1000}})";
  return folder / "Big.xcodeproj";
}

void StatusUnderLoad(benchmark::State& bench) {
  FakeXcode fake;
  testing::TemporaryFolder projects;
  auto bigPath = makeStreamingProject(projects.path() / "Big");
  Dependencies deps = testing::standInDependencies(fake);

  testing::MainThread main;
  auto state = AppFeature::State::make(*deps.shared, deps.paths);
  for (int i = 0; i < 10; ++i)
    state.simulators.push_back(Simulator{"SIM-" + std::to_string(i), "iPhone " + std::to_string(i), "iOS 18.2",
                                         i % 2 ? Simulator::State::booted : Simulator::State::shutdown, true});
  for (int i = 0; i < 20; ++i) {
    Project project;
    project.id = UUID::random();
    project.name = i == 0 ? "Big" : "Project" + std::to_string(i);
    project.path = i == 0 ? bigPath.string() : "/Users/dev/P" + std::to_string(i) + "/P.xcodeproj";
    project.scheme = i == 0 ? "Big" : project.name;
    project.configuration = "Debug";
    project.destinationUDID = i == 0 ? std::string(Project::macDestinationID) : "SIM-" + std::to_string(i % 10);
    state.projects.append(ProjectFeature::State::make(project, *deps.shared, deps.paths));
  }
  UUID big = state.projects[0].project.id;
  auto store = main.sync([&] { return std::make_unique<Store<AppFeature>>(std::move(state), AppFeature(deps), main.queue()); });
  AgentServer server(0);
  main.sync([&] {
    server.attach(*store, main.queue(), deps);
    server.start();
    store->send(AppFeature::ProjectsAction{big, ProjectFeature::BuildTapped{}});
  });
  std::uint16_t port = main.sync([&] { return server.port(); });
  const std::string request = "GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";

  std::vector<double> latencies;
  double wall = 0;
  std::size_t failures = 0, issuesSeen = 0;
  for (auto _ : bench) {
    std::vector<std::vector<double>> perThread(clientThreads);
    std::atomic<std::size_t> failed{0};
    auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clientThreads; ++t)
      threads.emplace_back([&, t] {
        perThread[t].reserve(requestsPerThread);
        for (int i = 0; i < requestsPerThread; ++i) {
          auto begin = std::chrono::steady_clock::now();
          std::string answer = testing::exchange(port, request);
          perThread[t].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
          if (testing::statusOf(answer) != 200) ++failed;
        }
      });
    for (auto& thread : threads) thread.join();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (auto& list : perThread) latencies.insert(latencies.end(), list.begin(), list.end());
    failures += failed;
  }
  issuesSeen = main.sync([&] { return store->state().projects.find(big)->issues.size(); });
  bool stillBuilding = main.sync([&] { return isBusy(store->state().projects.find(big)->phase); });
  std::string buildStatus = main.sync([&] { return store->state().projects.find(big)->statusMessage.value_or(""); });
  main.sync([&] {
    server.stop();
    store->send(AppFeature::ProjectsAction{big, ProjectFeature::StopTapped{}});
  });
  main.sync([&] { store.reset(); });

  // Figures taken without the build streaming beside them measure something else.
  if (!stillBuilding) bench.SkipWithError(("the stand-in build was not streaming throughout: " + buildStatus).c_str());

  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](double p) { return latencies.empty() ? 0 : latencies[std::min(latencies.size() - 1, std::size_t(p * latencies.size()))]; };
  bench.counters["requests_per_s"] = static_cast<double>(latencies.size()) / wall;
  bench.counters["p50_ms"] = percentile(0.50);
  bench.counters["p99_ms"] = percentile(0.99);
  bench.counters["failures"] = static_cast<double>(failures);
  bench.counters["streamed_issues"] = static_cast<double>(issuesSeen);
  bench.counters["build_still_running"] = stillBuilding ? 1 : 0;
}
BENCHMARK(StatusUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvale
