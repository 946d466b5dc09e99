// Every control of the main window, found by its object name and used as a user would: each sends exactly one
// action (or opens one link) with the right payload, and nothing in a state where it is off.
#include "app/CorvaleCommands.h"
#include "app/MainWindow.h"
#include "support/AppInfo.h"
#include "views/AppView.h"
#include "views/DestinationPickerView.h"
#include "views/ProjectDetailView.h"

#include "support/RootFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvale {
namespace {

using PF = ProjectFeature;
using AF = AppFeature;

// What one use of a control did.
struct Outcome {
  std::vector<AF::Action> sent;
  std::vector<std::string> opened;
  std::vector<std::string> revealed;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.sent.size() << " sent";
  for (const auto& action : outcome.sent) {
    *out << " [case " << action.index();
    if (const auto* element = std::get_if<AF::ProjectsAction>(&action)) *out << ", project case " << element->action.index();
    *out << "]";
  }
  for (const auto& url : outcome.opened) *out << ", opened " << url;
  for (const auto& path : outcome.revealed) *out << ", revealed " << path;
}

struct WindowControlsTest : ::testing::Test {
  testing::RootFixture fixture;
  Outcome outcome;
  std::unique_ptr<MainWindow> window;
  UUID shop, kit;
  BuildIssue firstIssue{UUID::random(), IssueSeverity::error, "/p/Shop/App.swift", 12, 5, "Cannot find 'x' in scope"};
  BuildIssue secondIssue{UUID::random(), IssueSeverity::warning, std::nullopt, std::nullopt, std::nullopt, "Deprecated"};
  AF::State base = fixture.store.state();

  void SetUp() override {
    shop = fixture.addProject("Shop");
    kit = fixture.addProject("Kit");
    fixture.store.change([&](AF::State& root) {
      PF::State& s = *root.projects.find(shop);
      s.project.scheme = "Shop";
      s.project.destinationUDID = "SIM-SE";
      s.availableSchemes = {"Shop", "Kit"};
      s.availableConfigurations = {"Debug", "Release"};
      s.availableSimulators.append(Simulator{"SIM-16", "iPhone 16", "iOS 18.2", Simulator::State::booted, true});
      s.availableSimulators.append(Simulator{"SIM-SE", "iPhone SE", "iOS 18.2", Simulator::State::shutdown, true});
      s.availableDevices.append(Device{"DEV-1", "Dev's iPhone", "iOS 18.1"});
      s.issues.append(firstIssue);
      s.issues.append(secondIssue);
    });

    Workspace workspace{[this](const std::string& url) { outcome.opened.push_back(url); },
                        [this](const std::string& path) { outcome.revealed.push_back(path); }};
    AppView::Environment env;
    env.workspace = workspace;
    env.picker = ProjectPicker{[](QWidget*, ProjectPicker::Picked) {}};
    env.projectPane = projectDetailPane;
    env.requestQuit = [] {};
    env.physicalMemory = [] { return 16ull << 30; };
    env.currentVersion = "1.0";
    window = std::make_unique<MainWindow>(new AppView(fixture.root, env), [] {});
    new CorvaleCommands(fixture.root, workspace, CorvaleCommands::Handlers{}, window->menuBar());
    window->show();
    fixture.select(shop);  // once the window is there to take the project's toolbar
    settle();
    base = fixture.store.state();
  }

  void TearDown() override {
    window.reset();
    settle();
  }

  // Lets replaced panes and toolbars go, so a name finds the one on screen.
  static void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  template <class T = QObject>
  T* named(const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) ADD_FAILURE() << "nothing named " << name.toStdString();
    return found;
  }

  bool onScreen(QWidget* widget) { return widget->isVisibleTo(window.get()); }

  // A menu item can be chosen only while the button that opens its menu can be pressed.
  bool reachable(QAction* action) {
    if (!action->isVisible()) return false;
    for (QObject* owner : action->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(owner))
        for (auto* button : window->findChildren<QToolButton*>())
          if (button->menu() == menu && (!button->isEnabled() || !onScreen(button))) return false;
    return true;
  }

  // Clicks a button, steps a picker to its next item, or chooses an action, as its kind asks.
  void use(const QString& name) {
    QObject* control = named(name);
    if (auto* action = qobject_cast<QAction*>(control)) {
      if (reachable(action)) action->trigger();
    } else if (auto* picker = qobject_cast<QComboBox*>(control)) {
      if (onScreen(picker)) QTest::keyClick(picker, Qt::Key_Down);
    } else if (auto* widget = qobject_cast<QWidget*>(control)) {
      if (onScreen(widget)) QTest::mouseClick(widget, Qt::LeftButton);
    }
    settle();
  }

  void chooseDestination(const std::string& id) {
    auto* button = named<DestinationPickerView>("destinationButton");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->popover()->isVisible());
    use(QString::fromStdString("destinationRow:" + id));
    EXPECT_FALSE(button->popover()->isVisible()) << "choosing closes the list";
  }

  void clickIssue(int row) {
    auto* list = named<QAbstractItemView>("issuesList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
  }

  QRect sidebarRow(const QString& projectName) {
    auto* list = named<QAbstractItemView>("sidebarProjects");
    QAbstractItemModel* model = list->model();
    auto found = model->match(model->index(0, 0), Qt::DisplayRole, projectName, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
      ADD_FAILURE() << "no sidebar row " << projectName.toStdString();
      return {};
    }
    return list->visualRect(found[0]);
  }

  void fromContextMenu(const QString& projectName, const QString& item) {
    auto* list = named<QAbstractItemView>("sidebarProjects");
    QPoint at = sidebarRow(projectName).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    auto* menu = named<QMenu>("sidebarContextMenu");
    if (!menu) return;
    menu->findChild<QAction*>(item)->trigger();
    menu->close();
    settle();
  }

  void setState(const std::function<void(AF::State&)>& edit) {
    fixture.store.change([&](AF::State& root) {
      root = base;
      if (edit) edit(root);
    });
    settle();
    outcome = {};
    fixture.sent().clear();
  }

  Outcome taken() {
    outcome.sent = fixture.sent();
    return outcome;
  }
};

AF::Action toShop(const UUID& shop, PF::Action action) { return AF::ProjectsAction{shop, std::move(action)}; }

TEST_F(WindowControlsTest, EveryControlSendsOneActionAndNoneWhileOff) {
  using Edit = std::function<void(AF::State&)>;
  auto project = [this](std::function<void(PF::State&)> edit) -> Edit {
    return [this, edit](AF::State& root) { edit(*root.projects.find(shop)); };
  };
  Edit floor = [](AF::State& root) { root.requiredUpdate = MinimumVersion{"9.0", 1}; };
  Edit building = project([](PF::State& s) { s.phase = BuildPhase::building; });
  Edit noScheme = project([](PF::State& s) { s.project.scheme.reset(); });
  Outcome none;
  auto sends = [](AF::Action action) { return Outcome{{std::move(action)}, {}, {}}; };
  auto toProject = [&](PF::Action action) { return sends(toShop(shop, std::move(action))); };

  struct Control {
    std::string name;
    std::function<void()> use;  // how the user reaches it
    Outcome expected;
    Edit on;   // a state it needs to be on, beyond the window's own
    Edit off;  // a state in which it must do nothing
  };
  auto byName = [this](const char* name) { return [this, name] { use(name); }; };
  std::vector<Control> controls = {
      {"attach", byName("attachToggle"), toProject(PF::AttachToggled{false}), {}, {}},
      {"configuration", byName("configurationPicker"), toProject(PF::ConfigurationSelected{"Release"}), {}, {}},
      {"scheme", byName("schemePicker"), toProject(PF::SchemeSelected{"Kit"}), {}, {}},
      {"refresh", byName("refreshButton"), toProject(PF::RefreshMetadataTapped{}), {},
       project([](PF::State& s) { s.isLoadingMetadata = true; })},
      {"destination None", [this] { chooseDestination("none"); }, toProject(PF::SimulatorSelected{std::nullopt}), {}, {}},
      {"destination My Mac", [this] { chooseDestination(Project::macDestinationID); },
       toProject(PF::SimulatorSelected{std::string(Project::macDestinationID)}), {}, {}},
      {"destination simulator", [this] { chooseDestination("SIM-16"); }, toProject(PF::SimulatorSelected{"SIM-16"}), {}, {}},
      {"destination device", [this] { chooseDestination("DEV-1"); }, toProject(PF::SimulatorSelected{"DEV-1"}), {}, {}},
      {"boot", byName("bootSimulator"), toProject(PF::BootSimulatorTapped{}), {},
       project([](PF::State& s) { s.project.destinationUDID = "SIM-16"; })},
      {"open simulator", byName("openSimulator"), toProject(PF::OpenSimulatorAppTapped{}), {}, {}},
      {"reduce", byName("reduceSimulatorMemory"), toProject(PF::SlimSimulatorTapped{}), {},
       project([](PF::State& s) { s.isSlimming = true; })},
      {"restore", byName("restoreBackgroundServices"), toProject(PF::RestoreSimulatorTapped{}), {}, building},
      {"erase", byName("eraseSimulator"), toProject(PF::EraseSimulatorTapped{}), {},
       project([](PF::State& s) { s.project.destinationUDID = std::string(Project::macDestinationID); })},
      {"open in Xcode", byName("openInXcode"), toProject(PF::OpenInXcodeTapped{}), {}, {}},
      {"build", byName("build"), toProject(PF::BuildTapped{}), {}, noScheme},
      {"build under a floor", byName("build"), toProject(PF::BuildTapped{}), {}, floor},
      {"build & run", byName("buildAndRun"), toProject(PF::BuildAndRunTapped{}), {}, noScheme},
      {"stop", byName("stop"), toProject(PF::StopTapped{}), building,
       project([](PF::State& s) { s.phase = BuildPhase::idle; })},
      {"archive", byName("archive"), toProject(PF::ArchiveTapped{}), {}, noScheme},
      {"set version", byName("setVersion"), toProject(PF::EditVersionTapped{}), {}, {}},
      {"clear log & issues", byName("clearLog"), toProject(PF::ClearLogTapped{}), {}, {}},
      {"build log header", byName("logHeader"), toProject(PF::SetLogExpanded{true}), {}, {}},
      {"first issue", [this] { clickIssue(0); }, toProject(PF::IssueTapped{firstIssue.id}), {}, {}},
      {"issue without a file", [this] { clickIssue(1); }, toProject(PF::IssueTapped{secondIssue.id}), {}, {}},
      {"sidebar row", [this] { QTest::mouseClick(named<QAbstractItemView>("sidebarProjects")->viewport(), Qt::LeftButton, {},
                                                 sidebarRow("Kit").center()); },
       sends(AF::BindingAction{AF::Binding::selectedProjectID(kit)}), {}, {}},
      {"context menu Reveal in Finder", [this] { fromContextMenu("Kit", "sidebarReveal"); },
       Outcome{{}, {}, {"/Users/dev/Apps/Kit/Kit.xcodeproj"}}, {}, {}},
      {"context menu Open in Xcode", [this] { fromContextMenu("Kit", "sidebarOpenInXcode"); },
       sends(AF::ProjectsAction{kit, PF::OpenInXcodeTapped{}}), {}, {}},
      {"context menu Remove", [this] { fromContextMenu("Kit", "sidebarRemoveProject"); }, sends(AF::RemoveProject{kit}),
       {}, {}},
      {"+", byName("sidebarAdd"), sends(AF::AddProjectTapped{}), {}, {}},
      {"-", byName("sidebarRemove"), sends(AF::RemoveProject{shop}), {},
       [](AF::State& root) { root.selectedProjectID.reset(); }},
      {"placeholder Add Project…", byName("emptyStateAddProject"), sends(AF::AddProjectTapped{}),
       [](AF::State& root) { root.selectedProjectID.reset(); }, {}},
      {"Check for Updates…", byName("checkForUpdates"), sends(AF::CheckForUpdatesTapped{}), {}, {}},
      {"Add Project…", byName("addProject"), sends(AF::AddProjectTapped{}), {}, {}},
      {"Corvale Help", byName("corvaleHelp"), Outcome{{}, {AppInfo::websiteURL()}, {}}, {}, {}},
      {"Contact Support", byName("contactSupport"), Outcome{{}, {AppInfo::supportMailURL()}, {}}, {}, {}},
      {"menu Build", byName("buildMenuBuild"), toProject(PF::BuildTapped{}), {}, floor},
      {"menu Build & Run", byName("buildMenuBuildAndRun"), toProject(PF::BuildAndRunTapped{}), {}, floor},
      {"menu Stop", byName("buildMenuStop"), toProject(PF::StopTapped{}), {}, floor},
      {"menu Clean Build Folder", byName("buildMenuClean"), toProject(PF::ResetTapped{ResetKind::clean}), {}, floor},
      {"menu Clear DerivedData", byName("buildMenuClearDerivedData"), toProject(PF::ResetTapped{ResetKind::derivedData}),
       {}, floor},
  };
  for (ResetKind kind : allResetKinds) {
    std::string name = "reset:" + std::string(rawValue(kind));
    controls.push_back({name, [this, name] { use(QString::fromStdString(name)); }, toProject(PF::ResetTapped{kind}), {},
                        floor});
  }

  for (const Control& control : controls) {
    SCOPED_TRACE(control.name);
    setState(control.on);
    control.use();
    EXPECT_EQ(taken(), control.expected);
    if (!control.off) continue;
    setState([&](AF::State& root) {
      if (control.on) control.on(root);
      control.off(root);
    });
    control.use();
    EXPECT_EQ(taken(), none) << "while off";
  }
}

TEST_F(WindowControlsTest, EscapeOrAClickElsewhereClosesTheDestinationListChoosingNothing) {
  auto* button = named<DestinationPickerView>("destinationButton");
  setState({});
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(button->popover()->isVisible());
  QTest::keyClick(button->popover(), Qt::Key_Escape);
  EXPECT_FALSE(button->popover()->isVisible());
  EXPECT_FALSE(button->showingSimulatorList());

  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(button->popover()->isVisible());
  // Through the window, as the platform delivers it, so the open list sees the click outside itself.
  auto* elsewhere = named<QWidget>("sidebarBottomBar");
  QPoint empty(elsewhere->width() - 4, elsewhere->height() / 2);  // beside the + and - buttons
  ASSERT_FALSE(button->popover()->geometry().contains(elsewhere->mapToGlobal(empty)));
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, elsewhere->mapTo(window.get(), empty));
  EXPECT_FALSE(button->popover()->isVisible());
  EXPECT_FALSE(button->showingSimulatorList());
  EXPECT_EQ(taken(), Outcome{});
}

TEST_F(WindowControlsTest, OnlyTheSelectedDestinationHasACheckmarkInTheRowsTextColour) {
  auto* button = named<DestinationPickerView>("destinationButton");
  QTest::mouseClick(button, Qt::LeftButton);
  for (const char* id : {"none", Project::macDestinationID, "DEV-1", "SIM-16", "SIM-SE"}) {
    SCOPED_TRACE(id);
    auto* row = named<QWidget>(QString("destinationRow:") + id);
    bool selected = std::string_view(id) == "SIM-SE";
    EXPECT_EQ(row->property("selected").toBool(), selected);
    QLabel* check = nullptr;
    for (auto* label : row->findChildren<QLabel*>())
      if (label->property("symbolName").toString() == "checkmark") check = label;
    ASSERT_TRUE(check);
    EXPECT_EQ(check->isVisibleTo(row), selected);
    EXPECT_EQ(check->property("colourName").toString(), "");
  }
  button->popover()->hide();
}

}  // namespace
}  // namespace corvale
