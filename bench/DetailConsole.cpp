// The project detail pane while a stand-in build streams about 10,000 lines a second into the expanded console:
// the real widgets on the offscreen platform, the real store, the 0.7 s log refresh. A 16 ms frame timer asks
// for a repaint of the whole pane; the counters say how many repaints the main thread delivered per second and
// how long its longest stall was (the largest gap between frame ticks, beyond the 16 ms itself).
// Targets: at least 30 repaints a second; no stall over 50 ms.
#include "app/QtMainQueue.h"
#include "features/ProjectFeature.h"
#include "runtime/Store.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"
#include "support/TemporaryFolder.h"
#include "views/ProjectDetailView.h"
#include "views/ProjectStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fstream>

namespace corvale {
namespace {

using namespace std::chrono_literals;

constexpr int linesPerStep = 12;  // each step sleeps a little over 1 ms
constexpr int steps = 6000;

std::filesystem::path makeProject(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Stream.xcodeproj" / "project.xcworkspace");
  nlohmann::json lines = nlohmann::json::array();
  for (int chunk = 0; chunk < 50; ++chunk) {
    std::string text;
    for (int i = 0; i < linesPerStep; ++i) {
      if (i) text += '\n';
      int n = chunk * linesPerStep + i;
      if (n % 100 == 7) text += "/src/Stream/File" + std::to_string(n) + ".swift:12:7: warning: variable 'x' was never used";
      else text += "CompileSwift normal arm64 /src/Stream/File" + std::to_string(n) + ".swift (in target 'Stream')";
    }
    lines.push_back(text);
  }
  nlohmann::json scenario = {{"schemes", {"Stream"}},
                             {"build", {{"lines", lines}, {"lineDelayMs", 1}, {"repeat", steps / 50}}}};
  std::ofstream(folder / "fake-xcode.json") << scenario.dump();
  return folder / "Stream.xcodeproj";
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void DetailConsoleWhileStreaming(benchmark::State& bench) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_DetailConsole";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);

  FakeXcode fake;
  testing::TemporaryFolder projects;
  auto projectPath = makeProject(projects.path() / "Stream");
  Dependencies deps = testing::standInDependencies(fake);

  double repaintsPerSecond = 0, worstStallMs = 0, linesPerSecond = 0;
  for (auto _ : bench) {
    Project project{.id = UUID::random(), .name = "Stream", .path = projectPath.string(), .scheme = "Stream",
                    .configuration = "Debug"};
    project.cachedSchemes = std::vector<std::string>{"Stream"};
    project.cachedConfigurations = std::vector<std::string>{"Debug"};
    QtMainQueue queue(&app);
    Store<ProjectFeature> store(ProjectFeature::State::make(project, *deps.shared, deps.paths), ProjectFeature(deps), queue);
    {
      ProjectDetailView view(ProjectStore::of(store));
      view.resize(960, 640);
      view.show();
      store.send(ProjectFeature::SetLogExpanded{true});
      PaintCounter counter;
      view.installEventFilter(&counter);

      QElapsedTimer clock;
      clock.start();
      qint64 lastTick = 0, worstGap = 0;
      QTimer frames;
      frames.setTimerType(Qt::PreciseTimer);
      QObject::connect(&frames, &QTimer::timeout, [&] {
        qint64 now = clock.elapsed();
        worstGap = std::max(worstGap, now - lastTick);
        lastTick = now;
        view.update();
      });
      store.send(ProjectFeature::BuildTapped{});
      frames.start(16);
      lastTick = clock.elapsed();
      while (isBusy(store.state().phase)) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      frames.stop();
      double seconds = clock.elapsed() / 1000.0;
      if (store.state().phase != BuildPhase::succeeded) {
        bench.SkipWithError(store.state().statusMessage.value_or("the build did not succeed").c_str());
        break;
      }
      repaintsPerSecond = counter.paints / seconds;
      worstStallMs = static_cast<double>(std::max<qint64>(0, worstGap - 16));
      linesPerSecond = linesPerStep * steps / seconds;
      store.send(ProjectFeature::SetLogExpanded{false});
    }
  }
  bench.counters["repaints_per_s"] = repaintsPerSecond;
  bench.counters["worst_stall_ms"] = worstStallMs;
  bench.counters["streamed_lines_per_s"] = linesPerSecond;
}
BENCHMARK(DetailConsoleWhileStreaming)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corvale
