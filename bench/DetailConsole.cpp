// The project detail pane while a stand-in build streams about 10,000 lines a second into the expanded console:
// the real widgets on the offscreen platform, the real store, the 0.7 s log refresh. A 16 ms frame timer asks
// for a repaint of the whole pane; the counters say how many repaints the main thread delivered per second and
// how long its longest stall was (the largest gap between frame ticks, beyond the 16 ms itself).
// Targets: at least 30 repaints a second; no stall over 50 ms. On a loaded machine a gap can be the scheduler's,
// not ours: worst_stall_busy_ms is the main thread's own CPU time within the worst gap, longest_event_busy_ms the
// CPU time of the longest single event it handled (the first fill of the console is usually that one), and
// main_thread_busy_pct its CPU share over the whole stream.
#include "app/QtMainQueue.h"
#include "features/ProjectFeature.h"
#include "runtime/Store.h"
#include "support/FakeXcode.h"
#include "support/StandInDependencies.h"
#include "support/TemporaryFolder.h"
#include "support/LogStore.h"
#include "views/LogConsoleView.h"
#include "views/ProjectDetailView.h"
#include "views/ProjectStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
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

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Keeps the main thread's CPU time of the longest event it handled (outermost dispatches only).
struct TimedApp : QApplication {
  using QApplication::QApplication;
  double longestEventMs = 0;
  int depth = 0;
  bool notify(QObject* receiver, QEvent* event) override {
    if (depth > 0) return QApplication::notify(receiver, event);
    ++depth;
    double start = threadCpuMs();
    bool result = QApplication::notify(receiver, event);
    double took = threadCpuMs() - start;
    longestEventMs = std::max(longestEventMs, took);
    --depth;
    return result;
  }
};

TimedApp& application() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_DetailConsole";
  static char* argv[] = {name, nullptr};
  static TimedApp app(argc, argv);
  return app;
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
  TimedApp& app = application();

  FakeXcode fake;
  testing::TemporaryFolder projects;
  auto projectPath = makeProject(projects.path() / "Stream");
  Dependencies deps = testing::standInDependencies(fake);

  double repaintsPerSecond = 0, worstStallMs = 0, worstStallBusyMs = 0, busyPercent = 0, longestEventMs = 0, linesPerSecond = 0;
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
      double lastCpu = threadCpuMs(), worstGapCpu = 0, startCpu = lastCpu;
      app.longestEventMs = 0;
      QTimer frames;
      frames.setTimerType(Qt::PreciseTimer);
      QObject::connect(&frames, &QTimer::timeout, [&] {
        qint64 now = clock.elapsed();
        double cpu = threadCpuMs();
        if (now - lastTick > worstGap) worstGap = now - lastTick, worstGapCpu = cpu - lastCpu;
        lastTick = now;
        lastCpu = cpu;
        view.update();
      });
      store.send(ProjectFeature::BuildTapped{});
      frames.start(16);
      lastTick = clock.elapsed();
      // A real event loop, as the app runs: processEvents with a time limit never sleeps, it spins.
      QEventLoop loop;
      QTimer done;
      QObject::connect(&done, &QTimer::timeout, [&] {
        if (!isBusy(store.state().phase)) loop.quit();
      });
      done.start(50);
      loop.exec();
      frames.stop();
      double seconds = clock.elapsed() / 1000.0;
      if (store.state().phase != BuildPhase::succeeded) {
        bench.SkipWithError(store.state().statusMessage.value_or("the build did not succeed").c_str());
        break;
      }
      repaintsPerSecond = counter.paints / seconds;
      worstStallMs = static_cast<double>(std::max<qint64>(0, worstGap - 16));
      worstStallBusyMs = worstGapCpu;
      busyPercent = (threadCpuMs() - startCpu) / (seconds * 10.0);
      longestEventMs = app.longestEventMs;
      linesPerSecond = linesPerStep * steps / seconds;
      store.send(ProjectFeature::SetLogExpanded{false});
    }
  }
  bench.counters["repaints_per_s"] = repaintsPerSecond;
  bench.counters["worst_stall_ms"] = worstStallMs;
  bench.counters["worst_stall_busy_ms"] = worstStallBusyMs;
  bench.counters["main_thread_busy_pct"] = busyPercent;
  bench.counters["longest_event_busy_ms"] = longestEventMs;
  bench.counters["streamed_lines_per_s"] = linesPerSecond;
}
BENCHMARK(DetailConsoleWhileStreaming)->Unit(benchmark::kMillisecond)->Iterations(1);

// One refresh of a full console whose tail slid past everything shown: the whole text is new. At 10,000 lines a
// second each 0.7 s refresh is of this kind.
void ConsoleTailReplaced(benchmark::State& bench) {
  application();
  LogConsoleView console;
  console.resize(960, 400);
  console.show();
  auto tail = [](int from) {
    std::string text(LogStore::truncatedPrefix);
    for (int n = from; text.size() < LogStore::tailBytes; ++n)
      text += "CompileSwift normal arm64 /src/Stream/File" + std::to_string(n) + ".swift (in target 'Stream')\n";
    return text;
  };
  std::vector<std::string> tails{tail(0), tail(100000)};
  int i = 0;
  for (auto _ : bench) {
    console.setText(tails[static_cast<std::size_t>(++i % 2)]);
    QApplication::processEvents();
  }
}
BENCHMARK(ConsoleTailReplaced)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvale
