// The whole build road: the stand-in xcodebuild streams a 1,000,000-line log, Shell splits it, the build effect
// writes the log file and parses each line, and diagnostics (1% of lines) are reduced on the main thread.
// Targets: at least 300,000 lines a second end to end; the main thread busy under 10% of the wall time.
#include "features/ProjectFeature.h"
#include "runtime/Store.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"
#include "support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <fstream>

namespace corvale {
namespace {

using namespace std::chrono_literals;

constexpr int lineCount = 1'000'000;

// Times the main thread's jobs: reducing each action an effect sent, and releasing the effect that sent it.
class TimedQueue final : public MainQueue {
 public:
  void post(std::function<void()> job) override {
    m_queue.post([this, job = std::move(job)] {
      auto started = std::chrono::steady_clock::now();
      job();
      m_busy += std::chrono::steady_clock::now() - started;
    });
  }
  bool runOne(std::chrono::milliseconds timeout) { return m_queue.runOne(timeout); }
  double busySeconds() const { return std::chrono::duration<double>(m_busy).count(); }

 private:
  ManualMainQueue m_queue;
  std::chrono::steady_clock::duration m_busy{};
};

std::filesystem::path makeProject(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Big.xcodeproj" / "project.xcworkspace");
  std::ofstream log(folder / "big.log");
  for (int i = 0; i < lineCount; ++i) {
    if (i % 100 == 0) log << "/src/Big/File" << i << ".swift:" << (i % 500 + 1) << ":7: warning: variable 'x" << i << "' was never used\n";
    else log << "CompileSwift normal arm64 /src/Big/File" << i << ".swift (in target 'Big' from project 'Big') ....\n";
  }
  std::ofstream(folder / "fake-xcode.json") << R"({"schemes": ["Big"], "build": {"log": "big.log"}})";
  return folder / "Big.xcodeproj";
}

void BuildPipelineEndToEnd(benchmark::State& bench) {
  FakeXcode fake;
  testing::TemporaryFolder projects;
  auto projectPath = makeProject(projects.path() / "Big");
  Dependencies deps = testing::standInDependencies(fake);

  double mainBusy = 0, wall = 0;
  std::size_t issues = 0;
  for (auto _ : bench) {
    Project project{.id = UUID::random(), .name = "Big", .path = projectPath.string(), .scheme = "Big", .configuration = "Debug"};
    TimedQueue queue;
    Store<ProjectFeature> store(ProjectFeature::State::make(project, *deps.shared, deps.paths), ProjectFeature(deps), queue);
    auto started = std::chrono::steady_clock::now();
    store.send(ProjectFeature::BuildTapped{});
    while (isBusy(store.state().phase)) queue.runOne(20ms);
    mainBusy += queue.busySeconds();
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    issues = store.state().issues.size();
    if (store.state().phase != BuildPhase::succeeded) {
      bench.SkipWithError((store.state().statusMessage.value_or("") + " " + store.state().issues[0].message).c_str());
      break;
    }
    store.send(ProjectFeature::StopTapped{});
  }
  bench.counters["lines_per_s"] = lineCount * static_cast<double>(bench.iterations()) / wall;
  bench.counters["main_thread_share_pct"] = 100.0 * mainBusy / wall;
  bench.counters["issues"] = static_cast<double>(issues);
}
BENCHMARK(BuildPipelineEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace corvale
