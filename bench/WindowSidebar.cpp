// Main-window figures: start to first paint with 50 saved projects, and one phase change re-rendering the
// sidebar. Needs a display (offscreen works): QT_QPA_PLATFORM=offscreen build/bench/bench_SidebarRender
#include "app/CorvaleApp.h"
#include "app/MainWindow.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace corvale {
namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static auto* application = new QApplication(argc, argv);
  return *application;
}

CorvaleApp::Environment environment(const testing::TemporaryFolder& home) {
  CorvaleApp::Environment env;
  env.dependencies = Dependencies::test();
  env.dependencies.paths = Paths::forHome(home.path());
  env.workspace = Workspace{[](const std::string&) {}, [](const std::string&) {}};
  env.ask = Ask{[](QWidget*, const Question&, Ask::Answer) {}};
  env.picker = ProjectPicker{[](QWidget*, ProjectPicker::Picked) {}};
  env.physicalMemory = [] { return 16ull << 30; };
  return env;
}

std::vector<std::filesystem::path> fiftyProjects() {
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 50; ++i) paths.push_back("/Users/dev/Apps/App" + std::to_string(i) + "/App" + std::to_string(i) + ".xcodeproj");
  return paths;
}

void BM_PhaseChangeRerendersSidebar(benchmark::State& state) {
  app();
  testing::TemporaryFolder home;
  CorvaleApp shell(environment(home));
  auto& store = shell.store();
  store.send(AppFeature::ProjectsPicked{fiftyProjects()});
  shell.mainWindow()->show();
  QApplication::processEvents();
  UUID id = store.state().projects[25].id();
  bool stop = false;
  for (auto _ : state) {
    store.send(AppFeature::ProjectsAction{id, stop ? ProjectFeature::Action(ProjectFeature::StopTapped{})
                                                  : ProjectFeature::Action(ProjectFeature::ArchiveTapped{})});
    stop = !stop;
  }
}
BENCHMARK(BM_PhaseChangeRerendersSidebar)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvale
