#include "app/CorvaleApp.h"

#include "agent/AgentServer.h"
#include "app/CorvaleCommands.h"
#include "app/MainWindow.h"
#include "app/QtImageThumbnailer.h"
#include "clients/ProcessRegistry.h"
#include "presenters/QuitConfirmation.h"
#include "support/AppInfo.h"
#include "support/HostMemory.h"
#include "views/ProjectDetailView.h"
#include "views/RootSheets.h"
#include "views/SettingsView.h"

#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QMenuBar>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {
namespace {

// Written by the signal handler, read by the notifier on the main thread.
int quitSignalFds[2] = {-1, -1};

void onQuitSignal(int) {
  char byte = 1;
  [[maybe_unused]] auto written = ::write(quitSignalFds[0], &byte, 1);
}

// The settings window: the four tabs on the shared values and the root's update state.
CorvaleApp::SettingsFactory settingsWindow(const Dependencies& dependencies, Workspace workspace) {
  return [shared = dependencies.shared, paths = dependencies.paths, workspace](const RootStore& root) -> QWidget* {
    auto* window = new SettingsView(updateStore(root), *shared, paths, AgentServer::shared(), workspace);
    window->setObjectName("settingsWindow");
    window->setWindowTitle("Settings");
    return window;
  };
}

}  // namespace

CorvaleApp::Environment CorvaleApp::Environment::live() {
  Environment environment;
  environment.dependencies = Dependencies::live();
  environment.dependencies.thumbnailer = std::make_shared<QtImageThumbnailer>();
  environment.workspace = Workspace::live();
  environment.ask = Ask::live();
  environment.picker = ProjectPicker::live();
  environment.projectPane = projectDetailPane;
  environment.sheet = rootSheets(environment.workspace);
  environment.settings = settingsWindow(environment.dependencies, environment.workspace);
  environment.physicalMemory = [] { return static_cast<std::uint64_t>(hostPhysicalMemoryBytes()); };
  Dependencies dependencies = environment.dependencies;
  environment.attachAgent = [dependencies](Store<AppFeature>& store) mutable {
    static QtMainQueue agentQueue(qApp);
    AgentServer::shared().attach(store, agentQueue, dependencies);
  };
  environment.startAgent = [] { AgentServer::shared().start(); };
  environment.stopAgent = [] { AgentServer::shared().stop(); };
  environment.terminateTools = [] { ProcessRegistry::shared().terminateAll(); };
  // exit(), not quit(): quit() first asks every window to close, and the main window answers a close by asking to quit.
  environment.exitApplication = [] { QCoreApplication::exit(0); };
  return environment;
}

CorvaleApp::CorvaleApp(Environment environment) : m_environment(std::move(environment)) {
  // Creating an existing folder, or failing to, changes nothing.
  std::error_code ignored;
  std::filesystem::create_directories(m_environment.dependencies.paths.storageFolder(), ignored);
  installQuitSignals();
  if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

CorvaleApp::~CorvaleApp() {
  m_mainWindow.reset();
  m_settings.reset();
}

Store<AppFeature>& CorvaleApp::store() {
  if (!m_store) {
    const Dependencies& dependencies = m_environment.dependencies;
    m_store = std::make_unique<Store<AppFeature>>(AppFeature::State::make(*dependencies.shared, dependencies.paths),
                                                  AppFeature(dependencies), m_queue);
  }
  return *m_store;
}

RootStore CorvaleApp::rootStore() { return RootStore::of(store()); }

MainWindow* CorvaleApp::mainWindow() {
  if (!m_mainWindow) {
    AppView::Environment view;
    view.workspace = m_environment.workspace;
    view.picker = m_environment.picker;
    view.projectPane = m_environment.projectPane;
    view.sheet = m_environment.sheet;
    view.requestQuit = [this] { requestQuit(); };
    view.physicalMemory = m_environment.physicalMemory;
    view.currentVersion = AppInfo::version();
    auto* content = new AppView(rootStore(), std::move(view));
    m_mainWindow = std::make_unique<MainWindow>(content, [this] { requestQuit(); });
#ifdef Q_OS_MACOS
    // A menu bar without a parent window is the application's, so it stays usable after the window is closed.
    m_menuBar = std::make_unique<QMenuBar>(nullptr);
#endif
    m_commands = new CorvaleCommands(rootStore(), m_environment.workspace,
                                     CorvaleCommands::Handlers{[this] { showSettings(); }, [this] { requestQuit(); }},
                                     menuBar());
  }
  return m_mainWindow.get();
}

QMenuBar* CorvaleApp::menuBar() const {
  if (m_menuBar) return m_menuBar.get();
  return m_mainWindow ? m_mainWindow->menuBar() : nullptr;
}

void CorvaleApp::launch() {
  m_launched = true;
  mainWindow()->show();
  if (m_environment.attachAgent) m_environment.attachAgent(store());
  startAgentServerIfEnabled();
}

void CorvaleApp::startAgentServerIfEnabled() {
  // Only an explicit false keeps it off; absent, true or a value of another type starts it.
  auto enabled = m_environment.dependencies.defaults->boolValue("corvale.agentServerEnabled");
  if (enabled && !*enabled) return;
  if (m_environment.startAgent) m_environment.startAgent();
}

void CorvaleApp::showSettings() {
  if (!m_settings && m_environment.settings) m_settings.reset(m_environment.settings(rootStore()));
  if (!m_settings) return;
  m_settings->show();
  m_settings->raise();
  m_settings->activateWindow();
}

bool CorvaleApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched != QCoreApplication::instance()) return false;
  if (event->type() == QEvent::Quit) {
    // Not accepted: the system's own termination is cancelled, and the quit request ends the loop if it goes ahead.
    event->ignore();
    requestQuit();
    return true;
  }
  if (event->type() == QEvent::ApplicationStateChange &&
      static_cast<QApplicationStateChangeEvent*>(event)->applicationState() == Qt::ApplicationActive)
    reopenMainWindow();
  return false;
}

void CorvaleApp::reopenMainWindow() {
  // Only a window that was shown and closed comes back; activation before launch shows nothing.
  if (!m_launched || !m_mainWindow || m_mainWindow->isVisible()) return;
  m_mainWindow->show();
  m_mainWindow->raise();
  m_mainWindow->activateWindow();
}

void CorvaleApp::requestQuit() {
  if (m_asking || m_terminating) return;
  confirmQuitWhileBuilding(store().state().projects.elements(), [this](bool quit) {
    if (quit) terminate();
  });
}

void CorvaleApp::confirmQuitWhileBuilding(const std::vector<ProjectFeature::State>& projects,
                                          std::function<void(bool)> answer) {
  auto confirmation = QuitConfirmation::forProjects(projects);
  if (!confirmation) return answer(true);
  m_asking = true;
  Question question{confirmation->message, confirmation->informativeText, confirmation->buttons};
  // Over the window while it is open; on its own while it is closed (a quit from the Dock on macOS).
  QWidget* window = mainWindow()->isVisible() ? mainWindow() : nullptr;
  m_environment.ask.ask(window, question, [this, answer](std::optional<std::size_t> chosen) {
    m_asking = false;
    answer(chosen == 0);  // "Quit Anyway"
  });
}

void CorvaleApp::terminate() {
  if (m_terminating) return;
  m_terminating = true;
  if (m_environment.stopAgent) m_environment.stopAgent();
  if (m_environment.terminateTools) m_environment.terminateTools();
  if (m_environment.exitApplication) m_environment.exitApplication();
}

void CorvaleApp::installQuitSignals() {
  if (quitSignalFds[0] >= 0) return;  // one application per process
#if defined(SOCK_CLOEXEC)
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalFds) != 0) return;
#else
  // macOS has no SOCK_CLOEXEC; a tool spawned in between may inherit the pair, which it never reads or writes.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitSignalFds) != 0) return;
  ::fcntl(quitSignalFds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(quitSignalFds[1], F_SETFD, FD_CLOEXEC);
#endif
  auto* notifier = new QSocketNotifier(quitSignalFds[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] auto read = ::read(quitSignalFds[1], &byte, 1);
    terminate();
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace corvale
