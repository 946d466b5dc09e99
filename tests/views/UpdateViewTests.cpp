#include "features/UpdateFeature.h"
#include "support/AppInfo.h"
#include "support/LocalHttpServer.h"
#include "views/UpdateView.h"

#include "FeatureViewHarness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <mutex>

namespace corvale {
namespace {

using testing::LocalHttpServer;
using testing::shown;
using Reply = LocalHttpServer::Reply;
using H = testing::FeatureViewHarness<UpdateFeature>;
using namespace std::chrono_literals;

const char* offerBody = R"({"version": "99.1", "build": "991", "downloadURL": "https://corvale.example.com/Corvale-99.1.zip",
  "minimumSystemVersion": "14.0", "publishedAt": "2026-12-01",
  "releaseNotes": ["Builds start <b>faster</b>.", "The log console keeps its place."]})";

// The update sheet on a real update feature whose client asks a local manifest server; the replies are served in
// order, the last one for every further request. The date is the test's, so the 24-hour rule can be stepped over.
struct UpdateSheet {
  H h;
  std::vector<Reply> replies;
  std::atomic<std::size_t> served{0};
  std::mutex mutex;
  LocalHttpServer server{[this](const LocalHttpServer::Request&) {
    std::lock_guard lock(mutex);
    std::size_t index = served++;
    return replies[std::min(index, replies.size() - 1)];
  }};
  std::shared_ptr<Date> now = std::make_shared<Date>(Date(1'765'000'000s));
  Dependencies deps = [this] {
    Dependencies d = Dependencies::test();
    d.date = [now = now] { return *now; };
    d.updateClient = UpdateClient::live({server.url("/corvale/appcast.json"), "Corvale/test", 60s});
    return d;
  }();
  std::vector<std::string> opened;
  int dismissed = 0;
  std::unique_ptr<UpdateView> view;

  explicit UpdateSheet(std::vector<Reply> answers) : replies(std::move(answers)) {
    auto store = h.start(UpdateFeature::State::make(*deps.shared), UpdateFeature(deps));
    view = std::make_unique<UpdateView>(
        store, Workspace{[this](const std::string& url) { opened.push_back(url); }, [](const std::string&) {}},
        [this] { ++dismissed; });
    view->show();
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }

  void send(UpdateFeature::Action action) { h.store->send(std::move(action)); }
  bool settled() {
    return h.waitFor([&] { return !h.state().isChecking && h.store->runningEffectCount() == 0; });
  }
  template <class W = QWidget>
  W* find(const char* name) { return H::find<W>(view.get(), name); }
  std::string text(const char* name) { return find<QLabel>(name)->text().toStdString(); }
  // Which of the four contents is on screen, and which footer buttons.
  std::string content() {
    std::string shownContent;
    for (const char* name : {"update.checking", "update.available", "update.failure", "update.upToDate"})
      if (shown(find(name))) shownContent += std::string(shownContent.empty() ? "" : "+") + (name + 7);
    return shownContent;
  }
  std::string buttons() {
    std::string names;
    for (const char* name : {"update.close", "update.skip", "update.later", "update.download"})
      if (shown(find(name))) names += std::string(names.empty() ? "" : " ") + (name + 7);
    return names;
  }
};

TEST(UpdateView, OfferFromTheServerDownloadsOnReturnAndSkippingIsHonouredByTheNextAutomaticCheck) {
  UpdateSheet sheet({Reply{200, offerBody}});
  EXPECT_EQ(sheet.content(), "upToDate");
  EXPECT_EQ(sheet.buttons(), "close");

  sheet.send(UpdateFeature::CheckTapped{});  // the menu command, as the root forwards it
  EXPECT_EQ(sheet.content(), "checking");
  EXPECT_EQ(sheet.buttons(), "close");
  ASSERT_TRUE(sheet.settled());

  EXPECT_EQ(sheet.content(), "available");
  EXPECT_EQ(sheet.buttons(), "skip later download");
  EXPECT_EQ(sheet.text("update.headline"), "Corvale 99.1 is available");
  EXPECT_EQ(sheet.text("update.detailLine"),
            "You have " + AppInfo::version() + " · released 2026-12-01 · requires macOS 14.0+");
  auto* note = sheet.find<QLabel>("update.note.0");
  EXPECT_EQ(note->text(), "Builds start <b>faster</b>.");
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  EXPECT_EQ(sheet.text("update.note.1"), "The log console keeps its place.");
  EXPECT_TRUE(shown(sheet.find("update.releaseNotes")));

  // Return downloads: the browser gets the manifest's address, the sheet asks to close, the offer stays.
  QTest::keyClick(sheet.view.get(), Qt::Key_Return);
  EXPECT_EQ(sheet.opened, std::vector<std::string>{"https://corvale.example.com/Corvale-99.1.zip"});
  EXPECT_EQ(sheet.dismissed, 1);
  ASSERT_TRUE(sheet.h.state().available);

  // Escape is Later.
  QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
  EXPECT_EQ(sheet.dismissed, 2);
  EXPECT_EQ(sheet.opened.size(), 1u);

  // Skip records the version and leaves closing to the root.
  QTest::mouseClick(sheet.find("update.skip"), Qt::LeftButton);
  EXPECT_EQ(sheet.dismissed, 2);
  EXPECT_EQ(sheet.deps.defaults->string("corvale.skippedUpdateVersion"), "99.1");
  EXPECT_EQ(sheet.buttons(), "close");

  // A day later the automatic check asks the server again and offers nothing.
  *sheet.now += 25h;
  sheet.send(UpdateFeature::LaunchCheck{});
  ASSERT_TRUE(sheet.settled());
  EXPECT_EQ(sheet.served.load(), 2u);
  EXPECT_FALSE(sheet.h.state().available);
  EXPECT_EQ(sheet.buttons(), "close");
}

TEST(UpdateView, FailedChecksShowTheReasonAndTryAgainReachesTheServerAgain) {
  std::string current = nlohmann::json{{"version", AppInfo::version()}, {"build", "1"},
                                       {"downloadURL", "https://corvale.example.com/Corvale.zip"}}
                            .dump();
  UpdateSheet sheet({Reply{500, offerBody},
                     Reply{200, R"j({"version":"99.1","build":"1","downloadURL":"javascript:alert(1)"})j"},
                     Reply{200, current}});

  sheet.send(UpdateFeature::CheckTapped{});
  ASSERT_TRUE(sheet.settled());
  EXPECT_EQ(sheet.content(), "failure");
  EXPECT_EQ(sheet.buttons(), "close");
  EXPECT_EQ(sheet.text("update.failureMessage"), "Couldn't reach the update server. The server returned HTTP 500.");

  // An offer whose download is no web address is no offer.
  QTest::mouseClick(sheet.find("update.tryAgain"), Qt::LeftButton);
  EXPECT_EQ(sheet.content(), "checking");
  ASSERT_TRUE(sheet.settled());
  EXPECT_EQ(sheet.content(), "failure");
  EXPECT_EQ(sheet.text("update.failureMessage"), "The update server returned something Corvale couldn't read.");
  EXPECT_EQ(sheet.buttons(), "close");

  QTest::mouseClick(sheet.find("update.tryAgain"), Qt::LeftButton);
  ASSERT_TRUE(sheet.settled());
  EXPECT_EQ(sheet.served.load(), 3u);
  EXPECT_EQ(sheet.content(), "upToDate");
  EXPECT_EQ(sheet.text("update.upToDateDetail"), "Corvale " + AppInfo::version() + " is the latest version.");

  QTest::keyClick(sheet.view.get(), Qt::Key_Return);  // nothing to download
  EXPECT_EQ(sheet.dismissed, 0);
  QTest::keyClick(sheet.view.get(), Qt::Key_Escape);
  EXPECT_EQ(sheet.dismissed, 1);
  EXPECT_TRUE(sheet.opened.empty());
}

TEST(UpdateView, CheckboxWritesTheSettingAndAnOfferWithoutExtrasShowsOnlyTheRunningVersion) {
  UpdateSheet sheet({Reply{200, R"({"version":"99.1","build":"1","downloadURL":"http://corvale.example.com/C.zip",
                                   "releaseNotes": []})"}});
  auto* automatic = sheet.find<QCheckBox>("update.checkAutomatically");
  EXPECT_TRUE(automatic->isChecked());
  QTest::mouseClick(automatic, Qt::LeftButton);
  EXPECT_EQ(sheet.deps.defaults->boolValue("corvale.automaticUpdateChecks"), false);
  EXPECT_EQ(sheet.content(), "upToDate");

  sheet.send(UpdateFeature::CheckTapped{});
  ASSERT_TRUE(sheet.settled());
  EXPECT_EQ(sheet.text("update.detailLine"), "You have " + AppInfo::version());
  EXPECT_FALSE(shown(sheet.find("update.releaseNotes")));
  QTest::mouseClick(sheet.find("update.download"), Qt::LeftButton);
  EXPECT_EQ(sheet.opened, std::vector<std::string>{"http://corvale.example.com/C.zip"});
  EXPECT_EQ(sheet.dismissed, 1);
  EXPECT_FALSE(automatic->isChecked());
}

}  // namespace
}  // namespace corvale
