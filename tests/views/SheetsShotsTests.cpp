// Renders the onboarding sheet, the update sheet with an update on offer and each settings tab. With
// CORVALE_SCREENSHOT_DIR set the pictures are written there as PNG (scripts/screenshots); otherwise the test only
// checks that every one renders.
#include "agent/AgentServer.h"
#include "features/OnboardingFeature.h"
#include "features/UpdateFeature.h"
#include "views/OnboardingView.h"
#include "views/SettingsView.h"
#include "views/UpdateView.h"

#include "FeatureViewHarness.h"

#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace corvale {
namespace {

void save(QWidget& widget, const std::string& name) {
  widget.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QImage image = widget.grab().toImage();
  ASSERT_FALSE(image.isNull()) << name;
  QByteArray folder = qgetenv("CORVALE_SCREENSHOT_DIR");
  if (!folder.isEmpty()) ASSERT_TRUE(image.save(QString(folder) + "/" + QString::fromStdString(name) + ".png")) << name;
}

TEST(SheetsShots, OnboardingUpdateAndSettings) {
  {
    testing::FeatureViewHarness<OnboardingFeature> h;
    Dependencies deps = Dependencies::test();
    auto state = OnboardingFeature::State::make(*deps.shared);
    state.page = OnboardingFeature::State::Page::requirements;
    state.toolchain = Toolchain{"/Applications/Xcode.app/Contents/Developer", "Xcode 16.4", 3, std::nullopt};
    OnboardingView view(h.start(state, OnboardingFeature(deps)), [] {});
    save(view, "onboarding");
  }
  {
    testing::FeatureViewHarness<UpdateFeature> h;
    Dependencies deps = Dependencies::test();
    auto state = UpdateFeature::State::make(*deps.shared);
    state.available = UpdateManifest{"1.2.0", "12", "https://corvale.example.com/Corvale-1.2.0.zip", "14.0",
                                     std::vector<std::string>{"Builds start faster when nothing changed.",
                                                              "The log console keeps its place while you scroll back.",
                                                              "Fixed: a device was forgotten after a restart."},
                                     "2026-12-01"};
    UpdateView view(h.start(state, UpdateFeature(deps)), Workspace{}, [] {});
    save(view, "update-available");
  }
  {
    testing::FeatureViewHarness<UpdateFeature> h;
    Dependencies deps = Dependencies::test();
    // The picture shows the usual port when it is free, so it doesn't change from run to run.
    auto server = std::make_unique<AgentServer>();
    server->start();
    if (server->port() == 0) {
      server = std::make_unique<AgentServer>(0);
      server->start();
    }
    SettingsView view(h.start(UpdateFeature::State::make(*deps.shared), UpdateFeature(deps)), *deps.shared,
                      Paths::forHome("/Users/ada"), *server, Workspace{});
    for (int i = 0; i < view.count(); ++i) {
      view.setCurrentIndex(i);
      save(view, "settings-" + view.widget(i)->objectName().toStdString().substr(std::string("settings.").size()));
    }
    server->stop();
  }
}

}  // namespace
}  // namespace corvale
