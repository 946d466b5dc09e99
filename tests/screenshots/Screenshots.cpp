// Renders the window's views offscreen into PNG files for the README (scripts/screenshots): corvale_screenshots OUTDIR [NAME...].
// Every shot is one entry of `shots` below: a name (the file's), a size, and a function that builds the widget
// from the sample scene. The scene is a frozen root state over the stand-in's sample projects: nothing runs,
// nothing reaches the network.

#include "app/CorvaleCommands.h"
#include "app/MainWindow.h"
#include "support/FakeStore.h"
#include "support/TemporaryFolder.h"
#include "views/AppView.h"
#include "views/SidebarView.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace corvale;

namespace {

using FrozenStore = testing::FakeStore<AppFeature::State, AppFeature::Action>;

// A stand-in app icon: a rounded square in one colour with the project's initial.
Bytes sampleIcon(QColor colour, QChar initial) {
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, 128);
  gradient.setColorAt(0, colour.lighter(125));
  gradient.setColorAt(1, colour);
  QPainterPath square;
  square.addRoundedRect(QRectF(0, 0, 128, 128), 28, 28);
  painter.fillPath(square, gradient);
  QFont font = painter.font();
  font.setPixelSize(72);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(image.rect(), Qt::AlignCenter, QString(initial));
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(png.begin(), png.end());
}

// The sample scene: the stand-in's projects and a few more, some busy, two booted simulators.
struct Scene {
  testing::TemporaryFolder home;
  SharedRegistry registry;
  Paths paths = Paths::forHome(home.path());
  FrozenStore store{AppFeature::State::make(registry, paths)};

  struct Sample {
    const char* name;
    BuildPhase phase;
    const char* destination;  // a simulator's UDID or nothing
    int errors;
    int warnings;
    QColor colour;
  };

  explicit Scene(bool withProjects = true, bool floor = false) {
    if (withProjects) {
      const std::vector<Sample> samples = {
          {"Runner", BuildPhase::failed, nullptr, 3, 1, QColor(0x1e88e5)},
          {"SyncUps", BuildPhase::building, "A1B2-IPHONE16PRO", 0, 2, QColor(0xef6c00)},
          {"Transitive", BuildPhase::idle, nullptr, 0, 0, QColor(0x6d4c41)},
          {"Shop", BuildPhase::running, "A1B2-IPHONE16PRO", 0, 0, QColor(0x43a047)},
          {"Field Notes", BuildPhase::succeeded, "C3D4-IPADAIR", 0, 4, QColor(0x8e24aa)},
          {"Weather Station", BuildPhase::cancelled, nullptr, 0, 0, QColor(0x00897b)},
      };
      const std::vector<Simulator> simulators = {
          {"A1B2-IPHONE16PRO", "iPhone 16 Pro", "iOS 18.2", Simulator::State::booted, true},
          {"C3D4-IPADAIR", "iPad Air 11-inch (M2)", "iOS 18.2", Simulator::State::booted, true},
          {"E5F6-IPHONESE", "iPhone SE (3rd generation)", "iOS 17.5", Simulator::State::shutdown, true},
      };
      store.change([&](AppFeature::State& root) {
        for (const Sample& sample : samples) {
          Project project;
          project.id = UUID::random();
          project.name = sample.name;
          project.path = "/Users/dev/Developer/" + std::string(sample.name) + "/" + sample.name + ".xcodeproj";
          project.configuration = "Debug";
          project.scheme = sample.name;
          if (sample.destination) project.destinationUDID = sample.destination;
          auto state = ProjectFeature::State::make(project, registry, paths);
          state.phase = sample.phase;
          for (const Simulator& simulator : simulators) state.availableSimulators.append(simulator);
          state.iconImageData = sampleIcon(sample.colour, QChar(sample.name[0]));
          for (int i = 0; i < sample.errors + sample.warnings; ++i) {
            BuildIssue issue;
            issue.id = UUID::random();
            issue.severity = i < sample.errors ? IssueSeverity::error : IssueSeverity::warning;
            issue.message = "sample " + std::to_string(i);  // the list keeps one of equal issues
            state.issues.append(issue);
          }
          root.projects.append(std::move(state));
        }
        root.simulators = simulators;
        root.slimStatus.set({{"A1B2-IPHONE16PRO", SimulatorSlimStatus{35, SimulatorFootprint{141, 1'610'612'736}}},
                             {"C3D4-IPADAIR", SimulatorSlimStatus{0, SimulatorFootprint{212, 2'469'606'195}}}});
      });
    }
    if (floor) store.change([](AppFeature::State& root) { root.requiredUpdate = MinimumVersion{"2.0", 1}; });
  }

  RootStore root() { return store.view(); }
};

std::uint64_t sampleMemory() { return 32ull << 30; }

AppView::Environment viewEnvironment() {
  AppView::Environment environment;
  environment.workspace = Workspace{[](const std::string&) {}, [](const std::string&) {}};
  environment.picker = ProjectPicker{[](QWidget*, std::function<void(std::vector<std::string>)>) {}};
  environment.requestQuit = [] {};
  environment.physicalMemory = sampleMemory;
  environment.currentVersion = "1.9.9";
  return environment;
}

// The main window as the application shows it: menu bar, sidebar, detail pane.
QWidget* mainWindow(Scene& scene) {
  auto* window = new MainWindow(new AppView(scene.root(), viewEnvironment()), [] {});
  new CorvaleCommands(scene.root(), viewEnvironment().workspace, {}, window->menuBar());
  return window;
}

struct Shot {
  const char* name;
  QSize size;
  std::function<QWidget*()> make;
  std::shared_ptr<Scene> scene;
};

std::vector<Shot> shots() {
  auto withProjects = std::make_shared<Scene>();
  auto empty = std::make_shared<Scene>(false);
  auto floor = std::make_shared<Scene>(true, true);
  auto sidebarScene = std::make_shared<Scene>();
  return {
      {"main-window", {960, 640}, [withProjects] { return mainWindow(*withProjects); }, withProjects},
      {"empty-state", {760, 480}, [empty] { return mainWindow(*empty); }, empty},
      {"sidebar", {280, 480},
       [sidebarScene] {
         sidebarScene->store.change([](AppFeature::State& root) { root.selectedProjectID = root.projects[1].id(); });
         return new SidebarView(sidebarScene->root(), viewEnvironment().workspace, sampleMemory);
       },
       sidebarScene},
      {"forced-update", {960, 640}, [floor] { return mainWindow(*floor); }, floor},
  };
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: corvale_screenshots OUTDIR [NAME...]\n");
    return 2;
  }
  QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "corvale_screenshots: can't make %s\n", argv[1]);
    return 1;
  }
  std::vector<std::string> wanted(argv + 2, argv + argc);
  int written = 0;
  for (const Shot& shot : shots()) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), shot.name) == wanted.end()) continue;
    std::unique_ptr<QWidget> widget(shot.make());
    widget->resize(shot.size);
    widget->show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // queued layout and show work
    QString file = out.filePath(QString::fromLatin1(shot.name) + ".png");
    if (!widget->grab().save(file)) {
      std::fprintf(stderr, "corvale_screenshots: can't write %s\n", qPrintable(file));
      return 1;
    }
    std::printf("%s\n", qPrintable(file));
    ++written;
  }
  if (written == 0) {
    std::fprintf(stderr, "corvale_screenshots: no shot by that name\n");
    return 2;
  }
  return 0;
}
