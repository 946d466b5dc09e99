/*
 * Runs the settings window on a real UpdateFeature started by the harness. Its update check blocks
 * until the test fulfils a promise and then fails with a network error, so a test can observe the
 * window mid-check. One test checks the order, titles, object names, icons and size of the four
 * tabs. The other drives the updates tab: the automatic-check box writes the defaults, and Check
 * Now disables itself and shows progress until the check ends, after which the time of the attempt
 * is shown and stored.
 */
#include "agent/AgentServer.h"
#include "features/UpdateFeature.h"
#include "support/AppInfo.h"
#include "support/TemporaryFolder.h"
#include "views/SettingsView.h"

#include "FeatureViewHarness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <future>

namespace corvale {
namespace {

using testing::shown;
using H = testing::FeatureViewHarness<UpdateFeature>;

// The settings window on a real update feature whose check waits until the test lets it answer.
struct SettingsWindow {
  H h;
  testing::TemporaryFolder home;
  Paths paths = Paths::forHome(home.path());
  std::promise<void> answer;
  // Shared so that the check lambda can hold its own copy and every check waits on the same
  // release.
  std::shared_future<void> answered = answer.get_future().share();
  // Members are built in declaration order, so answered already exists when this immediately
  // invoked lambda copies it.
  Dependencies deps = [this] {
    Dependencies d = Dependencies::test();
    d.date = [] { return Date(std::chrono::seconds(1'765'000'000)); };
    // The stop token is ignored, so the check returns only after answer is fulfilled.
    d.updateClient.check = [answered = answered](std::stop_token) -> Result<UpdateManifest, UpdateError> {
      answered.wait();
      return Failure{UpdateError::network("The server returned HTTP 503.")};
    };
    return d;
  }();
  AgentServer server{0};
  std::vector<std::string> opened;
  std::unique_ptr<SettingsView> view;

  SettingsWindow() {
    auto updates = h.start(UpdateFeature::State::make(*deps.shared), UpdateFeature(deps));
    view = std::make_unique<SettingsView>(
        updates, *deps.shared, paths, server,
        Workspace{[this](const std::string& url) { opened.push_back(url); }, [](const std::string&) {}});
    view->show();
  }
  // Releases a check that is still waiting so its thread can finish; set_value throws if the
  // promise was already fulfilled.
  ~SettingsWindow() { answer.set_value(); }
  template <class W = QWidget>
  W* find(const char* name) { return H::find<W>(view.get(), name); }
};

TEST(SettingsView, FourTabsInOrder) {
  SettingsWindow window;
  // Binding the view as a QTabWidget lets the test read its tabs directly.
  QTabWidget& tabs = *window.view;
  ASSERT_EQ(tabs.count(), 4);
  std::vector<std::string> titles, names;
  for (int i = 0; i < tabs.count(); ++i) {
    titles.push_back(tabs.tabText(i).toStdString());
    names.push_back(tabs.widget(i)->objectName().toStdString());
    EXPECT_FALSE(tabs.tabIcon(i).isNull()) << titles.back();
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Updates", "Simulators", "Agents", "Storage"}));
  EXPECT_EQ(names, (std::vector<std::string>{"settings.updates", "settings.simulators", "settings.agents",
                                             "settings.storage"}));
  EXPECT_EQ(tabs.size(), QSize(480, 380));
}

TEST(SettingsView, UpdatesTabWritesTheSettingAndFollowsACheckToItsEnd) {
  SettingsWindow window;
  auto* automatic = window.find<QCheckBox>("updateSettings.automatic");
  auto* lastChecked = window.find<QLabel>("updateSettings.lastChecked");
  auto* checkNow = window.find<QPushButton>("updateSettings.checkNow");
  auto* progress = window.find("updateSettings.progress");
  EXPECT_TRUE(automatic->isChecked());
  EXPECT_EQ(lastChecked->text(), "Never");
  EXPECT_EQ(window.find<QLabel>("updateSettings.thisVersion")->text().toStdString(),
            AppInfo::version() + " (" + AppInfo::build() + ")");

  QTest::mouseClick(automatic, Qt::LeftButton);
  // The click unchecks the box, and the stored default changes with it.
  EXPECT_EQ(window.deps.defaults->boolValue("corvale.automaticUpdateChecks"), false);
  EXPECT_FALSE(automatic->isChecked());

  EXPECT_TRUE(checkNow->isEnabled());
  EXPECT_FALSE(shown(progress));
  QTest::mouseClick(checkNow, Qt::LeftButton);
  // The check is blocked on the promise, so the state stays in checking while the next lines look
  // at the tab.
  EXPECT_TRUE(window.h.state().isChecking);
  EXPECT_FALSE(checkNow->isEnabled());
  EXPECT_TRUE(shown(progress));
  EXPECT_EQ(lastChecked->text(), "Never");

  // The failure itself shows in the update sheet; here only the time of the attempt.
  window.answer.set_value();
  // ASSERT so that the remaining checks never run against a check that has not ended.
  ASSERT_TRUE(window.h.waitFor([&] { return !window.h.state().isChecking; }));
  // A fresh promise, so the destructor's set_value does not throw on the one already fulfilled.
  window.answer = std::promise<void>();  // the destructor releases nothing more
  EXPECT_TRUE(checkNow->isEnabled());
  EXPECT_FALSE(shown(progress));
  // Although the check failed, the time of the attempt replaces Never.
  EXPECT_NE(lastChecked->text(), "Never");
  EXPECT_TRUE(window.deps.defaults->date("corvale.lastUpdateCheckAt").has_value());

  QTest::mouseClick(window.find("updateSettings.releaseNotes"), Qt::LeftButton);
  EXPECT_EQ(window.opened, std::vector<std::string>{AppInfo::websiteURL()});
}

}  // namespace
}  // namespace corvale
