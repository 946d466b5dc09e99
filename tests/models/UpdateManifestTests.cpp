/*
 * Tests decodeUpdateManifest, which turns a response body into an optional UpdateManifest, and the
 * JSON encoding that goes the other way. The keys version, build and downloadURL must be present
 * as strings. Optional keys may be absent or null but must have the right type when present. The
 * download address must be a usable web URL, and anything other than one complete JSON object
 * yields nullopt. Unknown keys such as "channel" are ignored.
 */
#include "models/UpdateManifest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvale {
namespace {

// Builds a manifest with only the three required members; the version can be swapped to show that
// its text is not checked.
UpdateManifest minimal(std::string version = "1.2") { return {std::move(version), "42", "https://corvale.example.com/Corvale.zip"}; }

TEST(UpdateManifest, DecodesStrictlyAndIgnoresUnknownKeys) {
  UpdateManifest full = minimal();
  full.minimumSystemVersion = "14.0";
  // An empty note is kept, so notes are not filtered; only a null note makes the decode fail.
  full.releaseNotes = std::vector<std::string>{"Faster builds", ""};
  full.publishedAt = "2026-11-02";
  UpdateManifest plainHttp = minimal();
  plainHttp.downloadURL = "http://corvale.example.com/Corvale.zip";

  const std::string base = R"("version":"1.2","build":"42","downloadURL":"https://corvale.example.com/Corvale.zip")";
  struct Case {
    std::string body;
    std::optional<UpdateManifest> expected;
  };
  const std::vector<Case> cases = {
      {"{" + base + "}", minimal()},
      {"{" + base + R"(,"releaseNotes":null,"minimumSystemVersion":null,"publishedAt":null})", minimal()},
      {"{" + base + R"(,"minimumSystemVersion":"14.0","releaseNotes":["Faster builds",""],"publishedAt":"2026-11-02","channel":{"beta":true}})", full},
      {R"({"version":"","build":"42","downloadURL":"https://corvale.example.com/Corvale.zip"})", minimal("")},
      {R"({"version":"next","build":"42","downloadURL":"https://corvale.example.com/Corvale.zip"})", minimal("next")},
      {R"({"version":"1.2","build":"42","downloadURL":"http://corvale.example.com/Corvale.zip"})", plainHttp},
      // required keys: missing, null, wrong type
      {R"({"version":"1.2","downloadURL":"https://corvale.example.com/Corvale.zip"})", std::nullopt},
      {R"({"version":"1.2","build":null,"downloadURL":"https://corvale.example.com/Corvale.zip"})", std::nullopt},
      {R"({"version":1.2,"build":"42","downloadURL":"https://corvale.example.com/Corvale.zip"})", std::nullopt},
      {R"({"version":"1.2","build":42,"downloadURL":"https://corvale.example.com/Corvale.zip"})", std::nullopt},
      // optional keys of the wrong type, a null among the notes
      {"{" + base + R"(,"releaseNotes":"Faster builds"})", std::nullopt},
      {"{" + base + R"(,"releaseNotes":["Faster builds",null]})", std::nullopt},
      {"{" + base + R"(,"minimumSystemVersion":14})", std::nullopt},
      {"{" + base + R"(,"publishedAt":false})", std::nullopt},
      // a download address the sheet must not open
      {R"({"version":"1.2","build":"42","downloadURL":"not a url"})", std::nullopt},
      {R"({"version":"1.2","build":"42","downloadURL":"file:///Applications/Corvale.app"})", std::nullopt},
      {R"({"version":"1.2","build":"42","downloadURL":"corvale-helper://install"})", std::nullopt},
      {R"({"version":"1.2","build":"42","downloadURL":"https://"})", std::nullopt},
      // not a JSON object
      {"", std::nullopt},
      {"<html>Moved</html>", std::nullopt},
      {"[" + std::string("{") + base + "}]", std::nullopt},
      {"{" + base, std::nullopt},
  };
  // Compares whole optionals, so a decode that succeeds with wrong fields also fails the test; the
  // body is printed to identify the case.
  for (const auto& c : cases) EXPECT_EQ(decodeUpdateManifest(c.body), c.expected) << c.body;
}

TEST(UpdateManifest, EncodingLeavesAbsentFieldsOutAndReadsBack) {
  UpdateManifest manifest = minimal();
  // Absent optional members are left out of the object entirely rather than written as null.
  EXPECT_EQ(nlohmann::json(manifest),
            nlohmann::json::parse(R"({"version":"1.2","build":"42","downloadURL":"https://corvale.example.com/Corvale.zip"})"));
  manifest.releaseNotes = std::vector<std::string>{"One"};
  manifest.publishedAt = "2026-11-02";
  // Encoding, dumping and decoding must give back the same manifest, including the optional
  // members set just above.
  EXPECT_EQ(decodeUpdateManifest(nlohmann::json(manifest).dump()), manifest);
}

}  // namespace
}  // namespace corvale
