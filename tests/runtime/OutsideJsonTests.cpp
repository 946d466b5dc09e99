#include "runtime/OutsideJson.h"

#include "clients/BuildSettingsParser.h"
#include "clients/SchemeListParser.h"
#include "models/MinimumVersion.h"
#include "models/Project.h"
#include "models/SimctlParser.h"
#include "models/SlimSettings.h"
#include "models/UpdateManifest.h"
#include "runtime/IdentifiedVector.h"
#include "runtime/Shared.h"
#include "runtime/UserDefaults.h"
#include "support/DeepJson.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvale {
namespace {

using testing::deepArray;
using testing::deepObject;

TEST(OutsideJson, NestingUpToTheLimitOnly) {
  const auto limit = static_cast<std::size_t>(outsideJsonDepthLimit);
  EXPECT_FALSE(parseOutsideJson(deepArray(limit)).is_discarded());
  EXPECT_FALSE(parseOutsideJson(deepObject(limit)).is_discarded());
  EXPECT_TRUE(parseOutsideJson(deepArray(limit + 1)).is_discarded());
  EXPECT_TRUE(parseOutsideJson(deepObject(limit + 1)).is_discarded());
  // Deep in one member only, after members that were fine.
  EXPECT_TRUE(parseOutsideJson(R"({"ok": [1, 2], "deep": )" + deepArray(limit) + "}").is_discarded());
  EXPECT_EQ(parseOutsideJson(R"({"ok": [1, 2], "deep": )" + deepArray(limit - 1) + "}")["ok"],
            nlohmann::json({1, 2}));
}

TEST(OutsideJson, ANulByteOrBadSyntaxIsNoDocument) {
  using namespace std::string_literals;
  for (const std::string text : {"[1]\0"s, "[1]\0 trailing text"s, "{\"a\":\0 1}"s, "{ not json"s, ""s, "[1] [2]"s})
    EXPECT_TRUE(parseOutsideJson(text).is_discarded()) << text;
  EXPECT_EQ(parseOutsideJson(" {\"a\": [1, \"x\"]}\n"), nlohmann::json({{"a", {1, "x"}}}));
}

// What a user's file gives when read, and what happens to it at the first change: every file we could not read
// is set aside intact before anything is written.
template <class T>
std::string fileOutcome(const std::string& document, std::function<void(Shared<T>&)> change) {
  testing::TemporaryFolder folder;
  const auto file = folder.write("stored.json", document);
  SharedRegistry registry;
  auto value = registry.fileStorage<T>(file.string(), T{});
  std::string outcome = value.get() == T{} ? "fallback" : "decoded";
  change(value);
  auto aside = file.string() + ".unreadable";
  outcome += std::filesystem::exists(aside) && testing::readAll(aside) == document ? ", set aside" : ", overwritten";
  return outcome;
}

// Every decoder of JSON from outside the process answers a document nested far past the stack as it answers garbage.
TEST(OutsideJson, EveryDecoderAnswersADeepDocumentAsGarbage) {
  struct Decoder {
    const char* name;
    std::function<std::string(const std::string&)> outcome;
  };
  auto yesNo = [](bool value) { return std::string(value ? "yes" : "no"); };
  std::vector<Decoder> decoders = {
      {"simctl devices", [&](const std::string& t) { return yesNo(SimctlParser::parseDevices(t).has_value()); }},
      {"simctl runtimes", [](const std::string& t) { return std::to_string(SimctlParser::availableRuntimeCount(t)); }},
      {"build settings", [&](const std::string& t) {
         return yesNo(BuildSettingsParser::entries("Command line invocation:\n" + t).has_value()) +
                yesNo(BuildSettingsParser::product(t).has_value());
       }},
      {"scheme list", [](const std::string& t) {
         return std::to_string(SchemeListParser::schemes(t).size() + SchemeListParser::configurations(t).size());
       }},
      {"tool document", [&](const std::string& t) {
         return yesNo(parseOutsideJsonDocument("noise\n" + t + "\nnoise").has_value());
       }},
      {"update manifest", [&](const std::string& t) { return yesNo(decodeUpdateManifest(t).has_value()); }},
      {"forced-update floor", [&](const std::string& t) { return yesNo(decodeMinimumVersion(t).has_value()); }},
      {"projects.json", [](const std::string& t) {
         return fileOutcome<IdentifiedVector<Project>>(t, [](auto& projects) {
           projects.withLock([](auto& list) { list.append(Project{}); });
         });
       }},
      {"simulators.json", [](const std::string& t) {
         return fileOutcome<SlimSettings>(t, [](auto& settings) {
           settings.withLock([](SlimSettings& s) { s.isEnabled = !s.isEnabled; });
         });
       }},
      {"settings file", [](const std::string& t) {
         testing::TemporaryFolder home;
         testing::writeFile(home / "defaults.json", t);
         JsonFileUserDefaults defaults(home / "defaults.json");
         std::string outcome = defaults.value("corvale.agentServerEnabled") ? "value" : "none";
         defaults.set("corvale.agentServerEnabled", false);
         return outcome + (testing::readAll(home / "defaults.json.unreadable") == t ? ", set aside" : ", overwritten");
       }},
  };
  for (const auto& decoder : decoders) {
    const std::string garbage = decoder.outcome("{ not json");
    EXPECT_EQ(decoder.outcome(deepObject(100000)), garbage) << decoder.name;
    EXPECT_EQ(decoder.outcome(deepArray(100000)), garbage) << decoder.name;
  }
}

}  // namespace
}  // namespace corvale
