#pragma once

#include "app/QtMainQueue.h"
#include "features/AppFeature.h"
#include "runtime/Store.h"
#include "views/AppView.h"
#include "views/Ask.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QMenuBar;

namespace corvale {

class CorvaleCommands;
class MainWindow;

// The application shell: the storage folder, the one root store (made on first use), the main window with its
// menu commands, the settings window, the agent API from launch to termination, and the quit path.
class CorvaleApp final : public QObject {
 public:
  using SettingsFactory = std::function<QWidget*(const RootStore& root)>;

  struct Environment {
    Dependencies dependencies;
    Workspace workspace;
    Ask ask;
    ProjectPicker picker;
    ProjectPaneFactory projectPane = placeholderProjectPane;
    SheetFactory sheet = placeholderSheet;
    SettingsFactory settings;
    std::function<std::uint64_t()> physicalMemory;
    // Given the root store, since the agent's router reads and drives it. Attached at every launch, so a server
    // switched on later in Settings answers too; the setting decides only whether it starts at launch.
    std::function<void(Store<AppFeature>& store)> attachAgent;
    std::function<void()> startAgent;
    std::function<void()> stopAgent;
    std::function<void()> terminateTools;
    std::function<void()> exitApplication;

    static Environment live();
  };

  explicit CorvaleApp(Environment environment);
  ~CorvaleApp() override;

  // The one root store, created on first use.
  Store<AppFeature>& store();
  RootStore rootStore();

  // Shows the main window, then finishes launching: the agent API's router is attached to the root store, and the
  // server starts unless switched off.
  void launch();
  void showSettings();
  // The user's quit: asks first while projects are busy. A second request while asking is ignored.
  void requestQuit();
  // Answers at once (true: terminate) while no project is busy, else after the user chose in the question.
  void confirmQuitWhileBuilding(const std::vector<ProjectFeature::State>& projects, std::function<void(bool)> answer);
  // Starts the agent API unless the setting is an explicit false.
  void startAgentServerIfEnabled();
  // Quits without asking (SIGTERM, SIGINT): stops the agent API, ends every started tool, leaves the loop.
  void terminate();

  MainWindow* mainWindow();
  // The menu bar the commands live in: the main window's, or on macOS the application's own.
  QMenuBar* menuBar() const;
  CorvaleCommands* commands() const { return m_commands; }

 protected:
  // A quit from the system (QEvent::Quit: the Dock, log-out) takes the user's quit path; activation (a click on the
  // Dock icon) brings back a closed main window.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void installQuitSignals();
  void reopenMainWindow();

  Environment m_environment;
  QtMainQueue m_queue{this};
  std::unique_ptr<Store<AppFeature>> m_store;
  std::unique_ptr<MainWindow> m_mainWindow;
  std::unique_ptr<QMenuBar> m_menuBar;  // macOS: the application's menu bar, usable while no window is open
  CorvaleCommands* m_commands = nullptr;
  std::unique_ptr<QWidget> m_settings;
  bool m_launched = false;
  bool m_asking = false;
  bool m_terminating = false;
};

}  // namespace corvale
