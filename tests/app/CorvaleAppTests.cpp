#include "app/CorvaleApp.h"
#include "app/CorvaleCommands.h"
#include "app/MainWindow.h"
#include "clients/ChildProcess.h"
#include "clients/ProcessRegistry.h"

#include "support/QtTestApp.h"
#include "support/ShownText.h"
#include "support/TemporaryFolder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <thread>

namespace corvale {
namespace {

struct CorvaleAppTest : ::testing::Test {
  testing::TemporaryFolder home;
  std::vector<std::string> calls;
  std::vector<Question> asked;
  Ask::Answer pendingAnswer;

  CorvaleApp::Environment environment() {
    testing::qtApp();
    CorvaleApp::Environment env;
    env.dependencies = Dependencies::test();
    env.dependencies.paths = Paths::forHome(home.path());
    env.workspace = Workspace{[](const std::string&) {}, [](const std::string&) {}};
    env.ask = Ask{[this](QWidget*, const Question& question, Ask::Answer answer) {
      asked.push_back(question);
      pendingAnswer = std::move(answer);
    }};
    env.picker = ProjectPicker{[](QWidget*, ProjectPicker::Picked) {}};
    env.physicalMemory = [] { return 0ull; };
    env.attachAgent = [this](Store<AppFeature>&) { calls.push_back("attachAgent"); };
    env.startAgent = [this] { calls.push_back("startAgent"); };
    env.stopAgent = [this] { calls.push_back("stopAgent"); };
    env.terminateTools = [this] { calls.push_back("terminateTools"); };
    env.exitApplication = [this] { calls.push_back("exit"); };
    return env;
  }

};

TEST_F(CorvaleAppTest, TheAgentStartsUnlessTheSettingIsAnExplicitFalse) {
  struct Case {
    const char* name;
    std::optional<DefaultsValue> stored;
    bool starts;
  };
  const Case cases[] = {{"absent", std::nullopt, true},
                        {"true", DefaultsValue(true), true},
                        {"false", DefaultsValue(false), false},
                        {"a string", DefaultsValue(std::string("false")), true},
                        {"a number", DefaultsValue(0.0), true}};
  for (const auto& c : cases) {
    calls.clear();
    auto env = environment();
    if (c.stored) env.dependencies.defaults->set("corvale.agentServerEnabled", *c.stored);
    CorvaleApp app(env);
    app.startAgentServerIfEnabled();
    EXPECT_EQ(calls == std::vector<std::string>{"startAgent"}, c.starts) << c.name;
  }
}

TEST_F(CorvaleAppTest, StartUpMakesTheStorageFolderAndOneStoreForEveryUser) {
  auto env = environment();
  std::filesystem::create_directories(env.dependencies.paths.storageFolder().parent_path());
  CorvaleApp app(env);
  EXPECT_TRUE(std::filesystem::is_directory(env.dependencies.paths.storageFolder()));
  CorvaleApp again(env);  // an existing folder changes nothing
  EXPECT_EQ(&app.store(), &app.store());
  MainWindow* window = app.mainWindow();
  EXPECT_EQ(window->windowTitle(), "Corvale");
  EXPECT_EQ(window->size(), QSize(960, 640));
  EXPECT_EQ(window->centralWidget()->minimumSize(), QSize(320, 440));
}

TEST_F(CorvaleAppTest, QuittingAsksOnlyWhileBusyAndThenStopsTheAgentBeforeTheTools) {
  CorvaleApp app(environment());
  std::vector<bool> answers;
  auto record = [&](bool quit) { answers.push_back(quit); };
  SharedRegistry registry;
  Paths paths = Paths::forHome(home.path());
  auto make = [&](const char* name, BuildPhase phase) {
    Project record;
    record.id = UUID::random();
    record.name = name;
    auto state = ProjectFeature::State::make(record, registry, paths);
    state.phase = phase;
    return state;
  };

  app.confirmQuitWhileBuilding({make("Idle", BuildPhase::idle)}, record);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(answers, std::vector<bool>{true});

  app.confirmQuitWhileBuilding({make("Shop", BuildPhase::building), make("Idle", BuildPhase::idle)}, record);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].message, "“Shop” is still building.");
  EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Quit Anyway", "Cancel"}));
  pendingAnswer(1);  // Cancel
  app.confirmQuitWhileBuilding({make("A", BuildPhase::running), make("B", BuildPhase::archiving)}, record);
  EXPECT_EQ(asked[1].message, "2 projects are still building.");
  pendingAnswer(std::nullopt);  // closed without a choice
  EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));

  app.requestQuit();  // nothing busy in the store: no question
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(calls, (std::vector<std::string>{"stopAgent", "terminateTools", "exit"}));
}

TEST_F(CorvaleAppTest, QuitAnywayEndsEveryStartedTool) {
  auto env = environment();
  env.terminateTools = [] { ProcessRegistry::shared().terminateAll(); };
  CorvaleApp app(env);
  const auto ticket = ProcessRegistry::shared().ticket();
  auto spawned = ChildProcess::spawn("/bin/sleep", {"300"}, std::nullopt);
  ASSERT_TRUE(spawned.hasValue());
  std::shared_ptr<ChildProcess> tool = spawned.value();
  ProcessRegistry::shared().add(tool, ticket);
  std::int32_t status = -1;
  std::thread reader([&] { status = tool->readUntilExit([](std::string_view) {}); });

  SharedRegistry registry;
  Project record;
  record.id = UUID::random();
  record.name = "Shop";
  auto busy = ProjectFeature::State::make(record, registry, Paths::forHome(home.path()));
  busy.phase = BuildPhase::building;
  app.confirmQuitWhileBuilding({busy}, [&](bool quit) { if (quit) app.terminate(); });
  ASSERT_TRUE(pendingAnswer);
  pendingAnswer(0);  // Quit Anyway
  reader.join();     // returns once the tool has exited
  EXPECT_EQ(status, 15);
  EXPECT_FALSE(tool->isRunning());
  EXPECT_EQ(calls, (std::vector<std::string>{"stopAgent", "exit"}));
}

TEST_F(CorvaleAppTest, BuildMenuDrivesTheSelectedProjectAndPausesUnderAFloor) {
  CorvaleApp app(environment());
  app.mainWindow();
  CorvaleCommands* commands = app.commands();
  auto& store = app.store();
  std::vector<AppFeature::Action> reduced;
  store.setReduceHook([&](const AppFeature::Action& action, const AppFeature::State&, bool fromEffect) {
    if (!fromEffect) reduced.push_back(action);
  });
  auto find = [&](const char* name) { return app.mainWindow()->findChild<QAction*>(name); };
  ASSERT_NE(find("buildMenuBuild"), nullptr);
  EXPECT_EQ(find("buildMenuBuild")->shortcut(), QKeySequence("Ctrl+B"));
  EXPECT_EQ(find("buildMenuClearDerivedData")->shortcut(), QKeySequence("Alt+Ctrl+K"));
  find("buildMenuBuild")->trigger();  // nothing selected: nothing sent
  EXPECT_TRUE(reduced.empty());

  UUID id = UUID::random();
  store.send(AppFeature::BindingAction{AppFeature::Binding::selectedProjectID(id)});
  reduced.clear();
  find("buildMenuStop")->trigger();
  EXPECT_EQ(reduced, (std::vector<AppFeature::Action>{AppFeature::ProjectsAction{id, ProjectFeature::StopTapped{}}}));

  store.send(AppFeature::UpdateRequirementLoaded{MinimumVersion{"99.0", 1}});
  reduced.clear();
  for (QAction* action : commands->buildActions()) EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  commands->sendToSelectedProject(ProjectFeature::BuildTapped{});
  EXPECT_TRUE(reduced.empty());
  store.send(AppFeature::UpdateRequirementLoaded{std::nullopt});
  for (QAction* action : commands->buildActions()) EXPECT_TRUE(action->isEnabled());
}

TEST_F(CorvaleAppTest, EveryMenuShowsItsTitlesAsWritten) {
  CorvaleApp app(environment());
  app.mainWindow();
  // Each menu's title, then its items; "" is a divider.
  const std::vector<std::vector<std::string>> menus = {
      {"Corvale", "Check for Updates…", "Settings…", "", "Quit Corvale"},
      {"File", "Add Project…"},
      {"Build", "Build", "Build & Run", "Stop", "", "Clean Build Folder", "Clear DerivedData"},
      {"Help", "Corvale Help", "Contact Support"},
  };
  const QList<QAction*> bar = app.menuBar()->actions();
  ASSERT_EQ(bar.size(), static_cast<qsizetype>(menus.size()));
  for (std::size_t m = 0; m < menus.size(); ++m) {
    QMenu* menu = bar[static_cast<qsizetype>(m)]->menu();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> titles{menu->title()};
    for (QAction* item : menu->actions()) titles.push_back(item->isSeparator() ? QString() : item->text());
    std::vector<std::string> shown;
    for (const QString& title : titles) {
      shown.push_back(testing::shownTitle(title));
      EXPECT_TRUE(QKeySequence::mnemonic(title).isEmpty()) << title.toStdString() << ": no letter is marked";
    }
    EXPECT_EQ(shown, menus[m]) << menus[m][0];
  }
}

#ifndef Q_OS_MACOS
TEST_F(CorvaleAppTest, ClosingTheWindowOnLinuxIsQuitting) {
  CorvaleApp app(environment());
  app.mainWindow()->close();  // nothing busy: the quit goes ahead
  EXPECT_EQ(calls, (std::vector<std::string>{"stopAgent", "terminateTools", "exit"}));
}
#endif

TEST_F(CorvaleAppTest, AQuitFromTheSystemTakesTheQuitPath) {
  CorvaleApp app(environment());
  app.mainWindow();
  QEvent quit(QEvent::Quit);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
  EXPECT_FALSE(quit.isAccepted()) << "the loop ends through the quit path, not the system's own termination";
  EXPECT_EQ(calls, (std::vector<std::string>{"stopAgent", "terminateTools", "exit"}));
}

}  // namespace
}  // namespace corvale
