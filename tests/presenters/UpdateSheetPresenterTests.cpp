#include "presenters/UpdateSheetPresenter.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

UpdateManifest manifest(std::optional<std::string> publishedAt = std::nullopt,
                        std::optional<std::string> minimumSystem = std::nullopt,
                        std::optional<std::vector<std::string>> notes = std::nullopt) {
  UpdateManifest offer;
  offer.version = "1.5";
  offer.build = "80";
  offer.downloadURL = "https://corvale.example.com/download/Corvale-1.5.dmg";
  offer.minimumSystemVersion = std::move(minimumSystem);
  offer.releaseNotes = std::move(notes);
  offer.publishedAt = std::move(publishedAt);
  return offer;
}

TEST(UpdateSheetPresenter, ContentFollowsTheUpdateStateInOrder) {
  struct Case {
    const char* name;
    bool checking;
    std::optional<UpdateManifest> available;
    std::optional<std::string> error;
    UpdateSheetContent content;
    bool offersUpdate;
  };
  const std::vector<Case> cases = {
      {"opened from the menu", true, std::nullopt, std::nullopt, UpdateSheetContent::checking, false},
      {"offer", false, manifest(), std::nullopt, UpdateSheetContent::available, true},
      {"failure", false, std::nullopt, "Couldn't reach the update server. Timed out", UpdateSheetContent::failed,
       false},
      {"nothing newer", false, std::nullopt, std::nullopt, UpdateSheetContent::upToDate, false},
      // An automatic check restarted over an earlier offer: the footer keeps the offer's buttons.
      {"checking over an offer", true, manifest(), std::nullopt, UpdateSheetContent::checking, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = UpdateSheetPresenter::present(c.checking, c.available, c.error, true, "1.4");
    EXPECT_EQ(shown.content, c.content);
    EXPECT_EQ(shown.offersUpdate, c.offersUpdate);
    EXPECT_EQ(shown.downloadURL, c.offersUpdate ? "https://corvale.example.com/download/Corvale-1.5.dmg" : "");
  }
  EXPECT_EQ(UpdateSheetPresenter::present(false, std::nullopt, "Couldn't reach the update server. x", false, "1.4")
                .failureMessage,
            "Couldn't reach the update server. x");
  auto current = UpdateSheetPresenter::present(false, std::nullopt, std::nullopt, false, "1.4");
  EXPECT_EQ(current.upToDateDetail, "Corvale 1.4 is the latest version.");
  EXPECT_FALSE(current.automaticChecks);
}

TEST(UpdateSheetPresenter, OfferShowsTheDetailsTheManifestGives) {
  struct Case {
    const char* name;
    UpdateManifest offer;
    std::string detailLine;
    std::vector<std::string> notes;
  };
  const std::vector<Case> cases = {
      {"bare", manifest(), "You have 1.4", {}},
      {"dated, with a system floor", manifest("2026-12-01", "14.0"),
       "You have 1.4 · released 2026-12-01 · requires macOS 14.0+", {}},
      {"only the system floor", manifest(std::nullopt, "15.2"), "You have 1.4 · requires macOS 15.2+", {}},
      {"empty notes", manifest(std::nullopt, std::nullopt, std::vector<std::string>{}), "You have 1.4", {}},
      {"notes kept verbatim", manifest(std::nullopt, std::nullopt, std::vector<std::string>{"<b>Faster</b>", "Fixes"}),
       "You have 1.4", {"<b>Faster</b>", "Fixes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto shown = UpdateSheetPresenter::present(false, c.offer, std::nullopt, true, "1.4");
    EXPECT_EQ(shown.headline, "Corvale 1.5 is available");
    EXPECT_EQ(shown.detailLine, c.detailLine);
    EXPECT_EQ(shown.releaseNotes, c.notes);
  }
}

}  // namespace
}  // namespace corvale
