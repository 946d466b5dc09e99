/*
 * Tests the simulator and storage settings tabs on real widgets. The simulator tab is bound to a
 * shared setting stored in a JSON file in a temporary folder: the tests check the defaults it
 * shows, that each click writes the file once, and that a change made on another thread shows up
 * after events are processed. The storage tests record what the tab hands to the workspace
 * callbacks, and check how a folder path is drawn when it is long or holds an ampersand.
 */
#include "presenters/SimulatorSettingsPresenter.h"
#include "support/TemporaryFolder.h"
#include "views/PathLinkButton.h"
#include "views/SimulatorSettingsTab.h"
#include "views/StorageSettingsTab.h"

#include "support/QtTestApp.h"
#include "support/ShownText.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

using nlohmann::json;
using testing::readAll;
using testing::TemporaryFolder;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that return
// void; a missing widget is reported by its name and null is returned.
template <class W>
W* child(QWidget& parent, const char* name) {
  auto* widget = parent.findChild<W*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// qtApp() runs in the constructor body, after the members below are built but before any tab is
// made in a test.
struct SimulatorSettingsTabTest : ::testing::Test {
  SimulatorSettingsTabTest() { testing::qtApp(); }
  TemporaryFolder folder;
  std::filesystem::path file = folder.path() / "simulators.json";
  SharedRegistry registry;
  // The setting is bound to simulators.json in the temporary folder and starts from
  // SlimSettings{}.
  Shared<SlimSettings> settings = registry.fileStorage<SlimSettings>(file.string(), SlimSettings{});
};

TEST_F(SimulatorSettingsTabTest, TogglesShowTheDefaultsAndWriteSimulatorsJson) {
  SimulatorSettingsTab tab(settings);
  auto* reduce = child<QCheckBox>(tab, "simulatorSettings.reduce");
  EXPECT_FALSE(reduce->isChecked());
  int checked = 0;
  for (const auto& category : SlimCategory::all())
    checked += child<QCheckBox>(tab, ("simulatorSettings.keep." + category.id).c_str())->isChecked();
  // By default exactly one category is kept, and the next line shows it is store.
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(child<QCheckBox>(tab, "simulatorSettings.keep.store")->isChecked());
  EXPECT_EQ(child<QLabel>(tab, "simulatorSettings.caption.widgets")->textFormat(), Qt::PlainText);
  // In Qt button text "&&" draws one literal ampersand, while the caption label is plain text, so
  // its ampersand needs no doubling.
  EXPECT_EQ(child<QCheckBox>(tab, "simulatorSettings.keep.widgets")->text(), "Widgets && Wallpaper");
  EXPECT_EQ(reduce->text(), "Reduce simulator memory before Build && Run");

  int writes = 0;
  // Counts every value the setting stores; the handle is kept so the observer stays registered for
  // the rest of the test.
  auto counting = settings.observe([&](const SlimSettings&) { ++writes; });
  child<QCheckBox>(tab, "simulatorSettings.keep.siri")->click();
  QCoreApplication::processEvents();  // the re-render it causes must not write again
  EXPECT_EQ(writes, 1);
  // Siri is added to the default store, and isEnabled is still false.
  EXPECT_EQ(json::parse(readAll(file)), json::parse(R"({"isEnabled":false,"keptCategoryIDs":["siri","store"]})"));

  reduce->click();
  child<QCheckBox>(tab, "simulatorSettings.keep.store")->click();
  QCoreApplication::processEvents();
  // Three clicks so far (siri, reduce, store), one write each, with no extra write from the
  // re-renders.
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(json::parse(readAll(file)), json::parse(R"({"isEnabled":true,"keptCategoryIDs":["siri"]})"));
}

TEST_F(SimulatorSettingsTabTest, FollowsAChangeMadeElsewhere) {
  SimulatorSettingsTab tab(settings);
  // The write happens on another thread and is joined, so it has finished before processEvents
  // lets the tab pick up the change.
  std::thread writer([&] { SimulatorSettingsPresenter::setKept(settings, "web", true); });
  writer.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(child<QCheckBox>(tab, "simulatorSettings.keep.web")->isChecked());
  // Store stays checked because setKept adds web to the kept set rather than replacing it.
  EXPECT_TRUE(child<QCheckBox>(tab, "simulatorSettings.keep.store")->isChecked());
}

TEST(StorageSettingsTab, RevealsEachFolderAndMailsSupport) {
  testing::qtApp();
  TemporaryFolder home;
  // A deep home folder makes the logs path too long for the 360-wide row below.
  auto paths = Paths::forHome(home.path() / "a-rather-long-user-folder-name" / "with" / "several" / "levels");
  std::vector<std::string> opened, revealed;
  StorageSettingsTab tab(paths, Workspace{[&](const std::string& url) { opened.push_back(url); },
                                          [&](const std::string& path) { revealed.push_back(path); }});
  child<QPushButton>(tab, "storageSettings.reveal.projects")->click();
  child<QPushButton>(tab, "storageSettings.reveal.logs")->click();
  EXPECT_EQ(revealed, (std::vector<std::string>{paths.storageFolder().string(), paths.logsFolder().string()}));
  child<QPushButton>(tab, "storageSettings.contactSupport")->click();
  ASSERT_EQ(opened.size(), 1u);
  // rfind with position 0 only matches at the start, so this is a prefix test.
  EXPECT_EQ(opened[0].rfind("mailto:", 0), 0u);

  // A narrow row keeps the end of the path and cuts its beginning.
  tab.resize(360, 380);
  tab.show();
  QCoreApplication::processEvents();
  auto* logs = child<PathLinkButton>(tab, "storageSettings.reveal.logs");
  EXPECT_TRUE(logs->text().startsWith(QString::fromUtf8("…")));
  EXPECT_TRUE(logs->text().endsWith("/Corvale/Logs"));
  EXPECT_EQ(logs->toolTip(), "Reveal in Finder");
}

TEST(StorageSettingsTab, AFolderPathWithAnAmpersandShowsIt) {
  testing::qtApp();
  TemporaryFolder home;
  // An ampersand in the folder name, at a width where nothing needs cutting.
  auto paths = Paths::forHome(home.path() / "Tom & Jerry");
  StorageSettingsTab tab(paths, Workspace{[](const std::string&) {}, [](const std::string&) {}});
  tab.resize(1400, 380);
  tab.show();
  QCoreApplication::processEvents();
  for (const char* name : {"storageSettings.reveal.projects", "storageSettings.reveal.logs"}) {
    auto* link = child<PathLinkButton>(tab, name);
    // The drawn title must be the whole path, so the ampersand is shown as itself.
    EXPECT_EQ(testing::shownTitle(link->text()), link->path().toStdString()) << name;
    EXPECT_TRUE(link->path().contains("/Tom & Jerry/")) << name;
    // An empty mnemonic means no letter of the path became a keyboard shortcut.
    EXPECT_TRUE(QKeySequence::mnemonic(link->text()).isEmpty()) << name << ": no letter is marked as a shortcut";
  }
}

}  // namespace
}  // namespace corvale
