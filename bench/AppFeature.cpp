// One project action reduced through the root with 50 projects side by side (each holding a 100,000-character
// console text and 500 issues) while builds stream in 4 of them, observed the way the window observes the root:
// the sidebar's rows, the selected project's detail, the footprint section and the sheets.
// Targets: under 20 microseconds median and under 200 at p99 per action, observers included.
#include "features/AppFeature.h"
#include "runtime/Store.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace corvale {
namespace {

constexpr int projectCount = 50;
constexpr int streamingCount = 4;

struct SidebarRow {
  UUID id;
  std::string name;
  BuildPhase phase;
  std::optional<std::string> statusMessage;
  std::size_t issueCount;
  bool operator==(const SidebarRow&) const = default;
};

BuildIssue issue(const UUID& id, int n) {
  return BuildIssue{.id = id, .severity = IssueSeverity::warning, .filePath = "/Users/dev/Big/Sources/File" + std::to_string(n % 97) + ".swift",
                    .line = n, .column = 5, .message = "variable 'value" + std::to_string(n) + "' was never mutated"};
}

UUID numbered(std::uint64_t n) {
  UUID uuid;
  for (int i = 0; i < 8; ++i) uuid.bytes[15 - i] = static_cast<std::uint8_t>(n >> (i * 8));
  return uuid;
}

void RootProjectActionWithFiftyProjects(benchmark::State& bench) {
  testing::TemporaryFolder home;
  Dependencies deps = Dependencies::test();
  deps.paths = Paths::forHome(home.path());
  deps.date = [] { return std::chrono::system_clock::now(); };
  std::filesystem::create_directories(deps.paths.storageFolder());

  auto initial = AppFeature::State::make(*deps.shared, deps.paths);
  std::uint64_t nextID = 1'000'000;
  for (int p = 0; p < projectCount; ++p) {
    Project project{.id = numbered(static_cast<std::uint64_t>(p + 1)), .name = "Project" + std::to_string(p),
                    .path = "/Users/dev/P" + std::to_string(p) + "/P.xcodeproj", .scheme = "P", .configuration = "Debug"};
    initial.savedProjects.withLock([&](IdentifiedVector<Project>& saved) { saved.append(project); });
    auto state = ProjectFeature::State::make(project, *deps.shared, deps.paths);
    state.logTail = std::string(100'000, 'x');
    for (int i = 0; i < 500; ++i) state.issues.append(issue(numbered(nextID++), i));
    if (p < streamingCount) {
      state.phase = BuildPhase::building;
      state.startedAt = std::chrono::system_clock::now();
    }
    initial.projects.append(std::move(state));
  }
  initial.selectedProjectID = initial.projects[0].project.id;

  ManualMainQueue queue;
  Store<AppFeature> store(std::move(initial), AppFeature(deps), queue);
  std::size_t changes = 0;
  auto sidebar = store.observe(
      [](const AppFeature::State& s) {
        std::vector<SidebarRow> rows;
        rows.reserve(s.projects.size());
        for (const auto& p : s.projects)
          rows.push_back({p.project.id, p.project.name, p.phase, p.statusMessage, p.issues.size()});
        return rows;
      },
      [&](const auto&) { ++changes; });
  auto detail = store.observe(
      [](const AppFeature::State& s) -> const ProjectFeature::State& { return *s.projects.find(*s.selectedProjectID); },
      [&](const auto&) { ++changes; });
  auto footprints = store.observe([](const AppFeature::State& s) { return std::make_pair(s.simulators, s.slimStatus.get()); },
                                  [&](const auto&) { ++changes; });
  auto sheets = store.observe(
      [](const AppFeature::State& s) { return std::make_tuple(s.activeSheet, s.requiredUpdate, s.isImportingFile); },
      [&](const auto&) { ++changes; });

  std::vector<UUID> streaming;
  for (int p = 0; p < streamingCount; ++p) streaming.push_back(store.state().projects[static_cast<std::size_t>(p)].project.id);

  std::vector<double> micros;
  std::uint64_t step = 0;
  for (auto _ : bench) {
    const UUID& id = streaming[step % streamingCount];
    ProjectFeature::Action action;
    switch (step % 4) {
      case 0: action = ProjectFeature::IssueFound{issue(numbered(nextID++), static_cast<int>(step))}; break;
      case 3: action = ProjectFeature::Tick{}; break;
      default: action = ProjectFeature::BuildEventReceived{BuildEvent::output("CompileSwift normal arm64 /Users/dev/Big/File.swift")};
    }
    AppFeature::Action rootAction = AppFeature::ProjectsAction{id, std::move(action)};
    auto started = std::chrono::steady_clock::now();
    store.send(rootAction);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    ++step;
  }
  benchmark::DoNotOptimize(changes);
  std::sort(micros.begin(), micros.end());
  bench.counters["median_us"] = micros[micros.size() / 2];
  bench.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(RootProjectActionWithFiftyProjects)->Iterations(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvale
