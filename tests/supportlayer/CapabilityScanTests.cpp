/*
 * Tests how CapabilityScan derives a set of SlimNeed values from an app bundle's Info.plist, the
 * Info.plists of its extensions and an optional entitlements file. One test lays out a built app
 * in a temporary folder and checks needs() on it, including unreadable and missing sources. The
 * other tests check infoPlistNeeds, entitlementNeeds and extensionPointNeeds one table row at a
 * time. They also check that Info.plist values count only in their expected plist type.
 */
#include "support/CapabilityScan.h"
#include "support/FixtureFile.h"
#include "support/FixtureFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Needs = std::set<SlimNeed>;

// Wraps key/value XML in a property list whose top level is a single dict, so `body` must hold
// dict contents only.
std::string xmlPlist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

// Builds an extension's Info.plist from a fixed bundle identifier, then any extra keys in `more`,
// then an NSExtension dict naming the extension point.
std::string extensionPlist(const std::string& point, const std::string& more = "") {
  return xmlPlist("<key>CFBundleIdentifier</key><string>com.example.Shop.ext</string>" + more +
                  "<key>NSExtension</key><dict><key>NSExtensionPointIdentifier</key><string>" + point +
                  "</string></dict>");
}

// Each expected need traces to a source: widgets from the widget extension, contacts from that
// extension's usage description, siri from the intents point, and iCloud and push from the
// entitlements.
TEST(CapabilityScan, BuiltAppWithExtensions) {
  testing::TemporaryFolder folder;
  const auto app = folder / "DerivedData/Shop-abc/Build/Products/Debug-iphonesimulator/Shop.app";
  // The app's own Info.plist as a build writes it: binary, with remote notifications and live activities.
  testing::writeFile(app / "Info.plist", testing::fixtureFile("project-files/Shop.binary.Info.plist"));
  testing::writeFile(app / "PlugIns/ShopWidget.appex/Info.plist",
                  extensionPlist("com.apple.widgetkit-extension",
                                 "<key>NSContactsUsageDescription</key><string>Friends</string>"));
  testing::writeFile(app / "PlugIns/Intents.appex/Info.plist", extensionPlist("com.apple.intents-service"));
  // The share-services point maps to no need, so this extension adds nothing to the set.
  testing::writeFile(app / "PlugIns/Other.appex/Info.plist", extensionPlist("com.apple.share-services"));
  // An extension folder without an Info.plist is passed over.
  std::filesystem::create_directories(app / "PlugIns/Empty.appex");
  // Messages is absent from every expected set, so this point inside a .bundle rather than an
  // .appex does not count.
  testing::writeFile(app / "PlugIns/Messages.bundle/Info.plist", extensionPlist("com.apple.message-payload-provider"));
  // A truncated plist in one extension must neither stop the scan nor empty the result.
  testing::writeFile(app / "PlugIns/Broken.appex/Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>");
  const auto entitlements = folder / "Shop/Shop.entitlements";
  // application-groups maps to no need, while icloud-services counts even though its array is
  // empty.
  testing::writeFile(entitlements, xmlPlist("<key>aps-environment</key><string>development</string>"
                                         "<key>com.apple.developer.icloud-services</key><array/>"
                                         "<key>com.apple.security.application-groups</key><array/>"));

  // iCloud appears only in this first set, from the entitlements file. The next check drops it but
  // push stays, so push also comes from the app's binary Info.plist.
  EXPECT_EQ(CapabilityScan::needs(app.string(), entitlements.string()),
            (Needs{SlimNeed::push, SlimNeed::widgets, SlimNeed::contacts, SlimNeed::siri, SlimNeed::iCloud}));
  // An entitlements file that can't be read still leaves the other sources.
  EXPECT_EQ(CapabilityScan::needs(app.string(), (folder / "missing.entitlements").string()),
            (Needs{SlimNeed::push, SlimNeed::widgets, SlimNeed::contacts, SlimNeed::siri}));
  // A missing app bundle with no entitlements path gives an empty set rather than a failure.
  EXPECT_EQ(CapabilityScan::needs((folder / "Missing.app").string(), std::nullopt), Needs{});
}

// NSSupportsLiveActivities counts only as boolean true. UIBackgroundModes gives nothing as one
// string, or when its array holds a non-string even beside remote-notification. Usage-description
// keys count by presence, whatever their type or value.
TEST(CapabilityScan, InfoPlistValuesCountOnlyInTheirOwnType) {
  struct Case {
    const char* name;
    std::string body;
    Needs expected;
  };
  const std::vector<Case> cases = {
      {"live activities on", "<key>NSSupportsLiveActivities</key><true/>", {SlimNeed::widgets}},
      {"live activities off", "<key>NSSupportsLiveActivities</key><false/>", {}},
      {"live activities as text", "<key>NSSupportsLiveActivities</key><string>YES</string>", {}},
      {"background modes as one text", "<key>UIBackgroundModes</key><string>remote-notification</string>", {}},
      {"background modes with a non-text",
       "<key>UIBackgroundModes</key><array><string>remote-notification</string><integer>1</integer></array>", {}},
      {"background modes without notifications",
       "<key>UIBackgroundModes</key><array><string>audio</string></array>", {}},
      {"usage descriptions count whatever their value",
       "<key>NSPhotoLibraryAddUsageDescription</key><true/><key>NSHomeKitUsageDescription</key><string/>",
       {SlimNeed::photos, SlimNeed::homeKit}},
  };
  // One file is rewritten for every case, so each parse sees only that case's body.
  testing::TemporaryFolder folder;
  for (const auto& c : cases) {
    testing::writeFile(folder / "Info.plist", xmlPlist(c.body));
    auto info = CapabilityScan::readPlist((folder / "Info.plist").string());
    // A body that fails to parse stops the test here, naming the case.
    ASSERT_TRUE(info) << c.name;
    EXPECT_EQ(CapabilityScan::infoPlistNeeds(*info), c.expected) << c.name;
  }
}

// Each row is checked alone, so a failure names the one key or point that maps wrongly.
TEST(CapabilityScan, EveryTableRow) {
  const std::vector<std::pair<std::string, SlimNeed>> entitlements = {
      {"aps-environment", SlimNeed::push},
      {"com.apple.developer.associated-domains", SlimNeed::universalLinks},
      {"com.apple.developer.healthkit", SlimNeed::health},
      {"com.apple.developer.homekit", SlimNeed::homeKit},
      {"com.apple.developer.icloud-services", SlimNeed::iCloud},
      {"com.apple.developer.icloud-container-identifiers", SlimNeed::iCloud},
      {"com.apple.developer.ubiquity-container-identifiers", SlimNeed::iCloud},
      {"com.apple.developer.ubiquity-kvstore-identifier", SlimNeed::iCloud},
      {"com.apple.developer.in-app-payments", SlimNeed::wallet},
      {"com.apple.developer.pass-type-identifiers", SlimNeed::wallet},
      {"com.apple.developer.siri", SlimNeed::siri},
      {"com.apple.developer.family-controls", SlimNeed::family},
      {"com.apple.developer.game-center", SlimNeed::gameCenter},
      {"com.apple.developer.storekit.external-purchase", SlimNeed::storeKit},
      {"com.apple.developer.storekit.external-purchase-link", SlimNeed::storeKit},
      {"com.apple.developer.storekit.external-link.account", SlimNeed::storeKit},
  };
  for (const auto& [key, need] : entitlements) {
    // An entitlement key with a true value must yield exactly its one need and nothing more.
    EXPECT_EQ(CapabilityScan::entitlementNeeds({{key, PlistValue(true)}}), Needs{need}) << key;
  }
  const std::vector<std::pair<std::string, SlimNeed>> presence = {
      {"NSPhotoLibraryUsageDescription", SlimNeed::photos},
      {"NSPhotoLibraryAddUsageDescription", SlimNeed::photos},
      {"NSContactsUsageDescription", SlimNeed::contacts},
      {"NSCalendarsUsageDescription", SlimNeed::calendar},
      {"NSCalendarsFullAccessUsageDescription", SlimNeed::calendar},
      {"NSCalendarsWriteOnlyAccessUsageDescription", SlimNeed::calendar},
      {"NSRemindersUsageDescription", SlimNeed::reminders},
      {"NSRemindersFullAccessUsageDescription", SlimNeed::reminders},
      {"NSHealthShareUsageDescription", SlimNeed::health},
      {"NSHealthUpdateUsageDescription", SlimNeed::health},
      {"NSSiriUsageDescription", SlimNeed::siri},
      {"NSSpeechRecognitionUsageDescription", SlimNeed::speech},
      {"NSHomeKitUsageDescription", SlimNeed::homeKit},
  };
  for (const auto& [key, need] : presence) {
    // Usage descriptions count by presence: a plain string value gives the row's need.
    EXPECT_EQ(CapabilityScan::infoPlistNeeds({{key, PlistValue("why")}}), Needs{need}) << key;
  }
  const std::vector<std::pair<std::string, SlimNeed>> points = {
      {"com.apple.widgetkit-extension", SlimNeed::widgets},
      {"com.apple.usernotifications.service", SlimNeed::push},
      {"com.apple.usernotifications.content-extension", SlimNeed::push},
      {"com.apple.intents-service", SlimNeed::siri},
      {"com.apple.intents-ui-service", SlimNeed::siri},
      {"com.apple.message-payload-provider", SlimNeed::messages},
  };
  // Each extension point identifier maps to exactly one need.
  for (const auto& [point, need] : points) EXPECT_EQ(CapabilityScan::extensionPointNeeds(point), Needs{need}) << point;

  // A key absent from the table yields an empty set rather than a failure.
  EXPECT_EQ(CapabilityScan::entitlementNeeds({{"com.apple.developer.mail", PlistValue(true)}}), Needs{});
  // Identifiers match exactly: the trailing blank is not trimmed, so this point counts for
  // nothing.
  EXPECT_EQ(CapabilityScan::extensionPointNeeds("com.apple.widgetkit-extension "), Needs{});
}

}  // namespace
}  // namespace corvale
