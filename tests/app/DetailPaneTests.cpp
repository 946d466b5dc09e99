// The main window with the real detail pane, driven through the stand-in toolchain: the root store, the window's
// toolbar and the project's views, as the application runs them, the window coming back and quitting, and the
// agent API switched on in Settings.
#include "agent/AgentServer.h"
#include "app/CorvaleApp.h"
#include "app/MainWindow.h"
#include "app/QtMainQueue.h"
#include "presenters/AgentSettingsPresenter.h"
#include "views/AgentSettingsTab.h"
#include "clients/ProcessRegistry.h"
#include "views/AppView.h"
#include "views/DestinationPickerView.h"
#include "views/ProjectDetailView.h"
#include "views/ProjectToolbar.h"

#include "support/FakeXcode.h"
#include "support/LoopbackClient.h"
#include "support/QtTestApp.h"
#include "support/StandInDependencies.h"

#include <QAction>
#include <QApplication>
#include <QApplicationStateChangeEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using namespace std::chrono_literals;

struct DetailPaneTest : ::testing::Test {
  FakeXcode fake;

  CorvaleApp::Environment environment() {
    testing::qtApp();
    CorvaleApp::Environment env;
    env.dependencies = testing::standInDependencies(fake);
    env.dependencies.uuid = [] { return UUID::random(); };
    env.dependencies.defaults->set("corvale.hasCompletedOnboarding", DefaultsValue(true));
    env.dependencies.updateClient.check = [](std::stop_token) -> Result<UpdateManifest, UpdateError> {
      return Result<UpdateManifest, UpdateError>::failure(UpdateError::network("offline in tests"));
    };
    env.workspace = Workspace{[](const std::string&) {}, [](const std::string&) {}};
    env.ask = Ask{[](QWidget*, const Question&, Ask::Answer) {}};
    env.picker = ProjectPicker{[](QWidget*, ProjectPicker::Picked) {}};
    env.projectPane = projectDetailPane;
    env.physicalMemory = [] { return 16ull << 30; };
    env.attachAgent = [](Store<AppFeature>&) {};
    env.startAgent = [] {};
    env.stopAgent = [] {};
    env.terminateTools = [] {};
    env.exitApplication = [] {};
    return env;
  }

  // Runs Qt's events (the store's main queue posts through them) until `done` holds; false after a minute.
  template <class Predicate>
  static bool waitFor(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QApplication::processEvents(QEventLoop::AllEvents);
      QTest::qWait(5);
    }
    return true;
  }

  static ProjectToolbar* shownToolbar(MainWindow* window) {
    for (auto* toolbar : window->findChildren<ProjectToolbar*>())
      if (toolbar->isVisible()) return toolbar;
    return nullptr;
  }
};

TEST_F(DetailPaneTest, PickAProjectSchemeAndDestinationThenBuildFromTheWindowToolbar) {
  fake.setScenario("errors");
  CorvaleApp app(environment());
  MainWindow* window = app.mainWindow();
  window->show();
  auto folder = FakeXcode::fixtureProject("SyncUps");
  app.store().send(AppFeature::ProjectsPicked{{folder / "SyncUps.xcodeproj"}});
  ASSERT_EQ(app.store().state().projects.size(), 1u);
  UUID id = app.store().state().projects[0].project.id;
  app.store().send(AppFeature::BindingAction{AppFeature::Binding::selectedProjectID(id)});
  auto project = [&]() -> const ProjectFeature::State& { return *app.store().state().projects.find(id); };

  // The pane shows the project, names it in the window title, and its toolbar sits in the window.
  ASSERT_TRUE(waitFor([&] { return qobject_cast<ProjectDetailView*>(window->content()->detail()) != nullptr; }));
  auto* detail = qobject_cast<ProjectDetailView*>(window->content()->detail());
  EXPECT_TRUE(window->windowTitle().startsWith("SyncUps \u2014 "));
  ProjectToolbar* toolbar = shownToolbar(window);
  ASSERT_TRUE(toolbar);
  auto* build = toolbar->findChild<QAction*>("build");

  auto* scheme = detail->findChild<QComboBox*>("schemePicker");
  ASSERT_TRUE(waitFor([&] { return scheme->findData("SyncUps") >= 0 && !project().availableSimulators.empty(); }));
  scheme->setCurrentIndex(scheme->findData("SyncUps"));
  emit scheme->activated(scheme->currentIndex());
  EXPECT_TRUE(build->isEnabled());

  auto* destination = detail->findChild<DestinationPickerView*>("destinationButton");
  QTest::mouseClick(destination, Qt::LeftButton);
  std::string udid = project().availableSimulators[0].id;
  QTest::mouseClick(destination->popover()->findChild<QWidget*>(QString("destinationRow:") + QString::fromStdString(udid)),
                    Qt::LeftButton);
  EXPECT_EQ(project().project.destinationUDID, udid);
  EXPECT_EQ(app.store().state().savedProjects.get()[0].destinationUDID, udid) << "the root saved the choice";

  QTest::mouseClick(detail->findChild<QWidget*>("logHeader"), Qt::LeftButton);
  build->trigger();
  auto* phase = detail->findChild<QLabel*>("statusPhaseTitle");
  EXPECT_EQ(phase->text(), "Building\u2026");
  EXPECT_TRUE(toolbar->findChild<QAction*>("stop")->isVisible());
  auto* console = detail->findChild<QPlainTextEdit*>("logText");
  ASSERT_TRUE(waitFor([&] { return project().phase == BuildPhase::failed && !console->toPlainText().isEmpty(); }));
  EXPECT_EQ(phase->text(), "Failed");
  EXPECT_EQ(detail->findChild<QLabel*>("statusErrorCount")->text(), "1");
  ASSERT_TRUE(waitFor([&] { return console->toPlainText().contains("Feature.swift:144:41"); }));
}

TEST_F(DetailPaneTest, ActivationBringsBackAClosedWindow) {
  CorvaleApp app(environment());
  MainWindow* window = app.mainWindow();
  auto activate = [](Qt::ApplicationState state) {
    QApplicationStateChangeEvent change(state);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
  };
  activate(Qt::ApplicationActive);
  EXPECT_FALSE(window->isVisible()) << "nothing shows before launch";
  app.launch();
  window->hide();  // closed, as on macOS, where Corvale keeps running
  activate(Qt::ApplicationInactive);
  EXPECT_FALSE(window->isVisible());
  activate(Qt::ApplicationActive);  // a click on the Dock icon
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DetailPaneTest, AQuitFromTheSystemAsksWhileABuildRunsAndQuitAnywayEndsItsTool) {
  std::vector<std::string> calls;
  std::vector<Question> asked;
  Ask::Answer answer;
  auto env = environment();
  env.ask = Ask{[&](QWidget*, const Question& question, Ask::Answer given) {
    asked.push_back(question);
    answer = std::move(given);
  }};
  env.stopAgent = [&] { calls.push_back("stopAgent"); };
  env.terminateTools = [&] {
    calls.push_back("terminateTools");
    ProcessRegistry::shared().terminateAll();
  };
  env.exitApplication = [&] { calls.push_back("exit"); };
  CorvaleApp app(std::move(env));
  app.launch();
  app.store().send(AppFeature::ProjectsPicked{{FakeXcode::fixtureProject("SyncUps") / "SyncUps.xcodeproj"}});
  UUID id = app.store().state().projects[0].project.id;
  auto project = [&]() -> const ProjectFeature::State& { return *app.store().state().projects.find(id); };
  ASSERT_TRUE(waitFor([&] { return !project().availableSchemes.empty(); }));
  app.store().send(AppFeature::ProjectsAction{id, ProjectFeature::SchemeSelected{"SyncUps"}});
  fake.hang("xcrun", {"xcodebuild", "build"});  // runs until it is ended
  app.store().send(AppFeature::ProjectsAction{id, ProjectFeature::BuildTapped{}});
  ASSERT_EQ(project().phase, BuildPhase::building);
  ASSERT_TRUE(waitFor([&] { return !fake.calls("xcrun", {"xcodebuild", "build"}).empty(); }));  // started

  auto systemQuit = [] {
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
  };
  systemQuit();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message, "\u201cSyncUps\u201d is still building.");
  answer(1);  // Cancel
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(project().phase, BuildPhase::building);

  systemQuit();
  ASSERT_EQ(asked.size(), 2u);
  answer(0);  // Quit Anyway
  EXPECT_EQ(calls, (std::vector<std::string>{"stopAgent", "terminateTools", "exit"}));
  ASSERT_TRUE(waitFor([&] { return project().phase != BuildPhase::building; })) << "the build's tool was ended";
}

TEST_F(DetailPaneTest, SwitchingProjectsGivesAFreshPaneAndRebindsTheToolbar) {
  CorvaleApp app(environment());
  MainWindow* window = app.mainWindow();
  window->show();
  auto projects = FakeXcode::fixtureProject("SyncUps").parent_path();
  app.store().send(AppFeature::ProjectsPicked{{projects / "SyncUps" / "SyncUps.xcodeproj",
                                               projects / "Runner" / "Runner.xcodeproj"}});
  ASSERT_EQ(app.store().state().projects.size(), 2u);
  UUID first = app.store().state().projects[0].project.id, second = app.store().state().projects[1].project.id;
  auto select = [&](const UUID& id) {
    app.store().send(AppFeature::BindingAction{AppFeature::Binding::selectedProjectID(id)});
    QApplication::processEvents();
  };
  select(first);
  app.store().send(AppFeature::ProjectsAction{first, ProjectFeature::SetLogExpanded{true}});
  auto* oldDetail = qobject_cast<ProjectDetailView*>(window->content()->detail());
  ASSERT_TRUE(oldDetail);
  auto* oldFilter = oldDetail->findChild<QLineEdit*>("logFilter");
  QTest::keyClicks(oldFilter, "error");

  select(second);
  ASSERT_TRUE(waitFor([&] {
    return shownToolbar(window) && window->content()->detail() != oldDetail &&
           window->findChildren<ProjectToolbar*>().size() == 1;
  }));
  auto* detail = qobject_cast<ProjectDetailView*>(window->content()->detail());
  ASSERT_TRUE(detail);
  app.store().send(AppFeature::ProjectsAction{second, ProjectFeature::SetLogExpanded{true}});
  ASSERT_TRUE(detail->findChild<QLineEdit*>("logFilter"));
  EXPECT_EQ(detail->findChild<QLineEdit*>("logFilter")->text(), "") << "a fresh pane, a fresh filter";

  shownToolbar(window)->findChild<QAction*>("reset:killStuck")->trigger();
  EXPECT_FALSE(app.store().state().projects.find(first)->pendingReset);
  EXPECT_EQ(app.store().state().projects.find(second)->pendingReset, ResetKind::killStuck);
  app.store().send(AppFeature::ProjectsAction{second, ProjectFeature::ResetCancelled{}});
}

// Launched with the agent API switched off, then switched on in the Agents tab as a user does: the server answers,
// since its router was attached to the root store at launch.
TEST_F(DetailPaneTest, TheAgentAPISwitchedOnInSettingsAfterALaunchWithItOffAnswers) {
  auto env = environment();
  env.dependencies.defaults->set(AgentSettingsPresenter::enabledKey, DefaultsValue(false));
  const Dependencies dependencies = env.dependencies;
  AgentServer server(0);
  QtMainQueue agentQueue(qApp);
  env.attachAgent = [&](Store<AppFeature>& store) { server.attach(store, agentQueue, dependencies); };
  env.startAgent = [&] { server.start(); };
  env.stopAgent = [&] { server.stop(); };
  CorvaleApp app(std::move(env));
  app.launch();
  EXPECT_EQ(server.statusDescription(), "Not running");

  AgentSettingsTab tab(dependencies.shared->appStorage<bool>(AgentSettingsPresenter::enabledKey, true), server);
  auto* toggle = tab.findChild<QCheckBox*>("agentSettings.enabled");
  ASSERT_FALSE(toggle->isChecked());
  toggle->click();
  ASSERT_TRUE(waitFor([&] { return server.statusDescription().starts_with("Running at "); }));
  auto answer = std::async(std::launch::async, [port = server.port()] {
    return testing::exchange(port, "GET /status HTTP/1.1\r\n\r\n");
  });
  // The router answers on this thread's event loop.
  ASSERT_TRUE(waitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }));
  std::string response = answer.get();
  EXPECT_EQ(testing::statusOf(response), 200) << response;
  server.stop();
}

}  // namespace
}  // namespace corvale
