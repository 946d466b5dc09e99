// Main-window figures, under the offscreen platform (set by the program):
//   BM_LaunchToFirstPaint: the shell made with 50 saved projects in projects.json, through the window's first
//     paint of the project list (hydration, the stand-in's simulator poll and the agent left out: it is off).
//     The process start before it (QApplication) is reported once as the counter "qapplication_ms".
//   BM_PhaseChangeRerendersSidebar: one project's phase change among 50 (it rises to the top and back), with
//     the sidebar's repaint.
#include "app/CorvaleApp.h"
#include "app/MainWindow.h"
#include "support/FakeStore.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"
#include "support/TemporaryFolder.h"
#include "views/AppView.h"
#include "views/SidebarView.h"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

double qapplicationMilliseconds = 0;

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto start = std::chrono::steady_clock::now();
    auto* made = new QApplication(argc, argv);
    qapplicationMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return made;
  }();
  return *application;
}

std::vector<Project> fiftyProjects() {
  std::vector<Project> projects;
  for (int i = 0; i < 50; ++i) {
    Project project;
    project.id = UUID::random();
    project.name = "App" + std::to_string(i);
    project.path = "/Users/dev/Apps/" + project.name + "/" + project.name + ".xcodeproj";
    project.configuration = "Debug";
    projects.push_back(project);
  }
  return projects;
}

// Sets `painted` at the first paint of the watched widget.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void BM_LaunchToFirstPaint(benchmark::State& state) {
  app();
  FakeXcode fake;
  Paths paths = fake.paths();
  std::filesystem::create_directories(paths.storageFolder());
  std::ofstream(paths.storageFolder() / "projects.json") << nlohmann::json(fiftyProjects()).dump(2);
  for (auto _ : state) {
    CorvaleApp::Environment env;
    env.dependencies = testing::standInDependencies(fake);
    env.dependencies.defaults->set("corvale.hasCompletedOnboarding", true);
    env.dependencies.defaults->set("corvale.automaticUpdateChecks", false);
    env.dependencies.defaults->set("corvale.agentServerEnabled", false);
    env.workspace = Workspace{[](const std::string&) {}, [](const std::string&) {}};
    env.ask = Ask{[](QWidget*, const Question&, Ask::Answer) {}};
    env.picker = ProjectPicker{[](QWidget*, ProjectPicker::Picked) {}};
    env.physicalMemory = [] { return 16ull << 30; };
    auto shell = std::make_unique<CorvaleApp>(std::move(env));
    PaintWatch watch;
    shell->mainWindow()->content()->sidebar()->projectList()->viewport()->installEventFilter(&watch);
    shell->launch();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    if (shell->store().state().projects.size() != 50) state.SkipWithError("the saved projects did not load");
    shell.reset();  // cancels the simulator poll and joins it
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["qapplication_ms"] = qapplicationMilliseconds;
}
BENCHMARK(BM_LaunchToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PhaseChangeRerendersSidebar(benchmark::State& state) {
  app();
  testing::TemporaryFolder home;
  SharedRegistry registry;
  Paths paths = Paths::forHome(home.path());
  testing::FakeStore<AppFeature::State, AppFeature::Action> store(AppFeature::State::make(registry, paths));
  store.change([&](AppFeature::State& root) {
    for (const Project& project : fiftyProjects()) root.projects.append(ProjectFeature::State::make(project, registry, paths));
    root.selectedProjectID = root.projects[10].id();
  });
  SidebarView sidebar(store.view(), Workspace{[](const std::string&) {}, [](const std::string&) {}},
                      [] { return 16ull << 30; });
  sidebar.resize(260, 640);
  sidebar.show();
  QApplication::processEvents();
  UUID id = store.state().projects[25].id();
  bool busy = false;
  for (auto _ : state) {
    busy = !busy;
    store.change([&](AppFeature::State& root) { root.projects.find(id)->phase = busy ? BuildPhase::building : BuildPhase::idle; });
    QApplication::processEvents();  // the repaint
  }
}
BENCHMARK(BM_PhaseChangeRerendersSidebar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvale
