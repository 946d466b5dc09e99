// xcodebuild -showBuildSettings -json: any output gives settings or nothing, and xcodebuild's own lines around
// readable settings change nothing (lines before them that don't begin with a bracket, lines after them that don't
// end with one).
#include "FuzzCheck.h"
#include "clients/BuildSettingsParser.h"
#include "clients/BuildSettingsParserVersions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto output = fuzz::text(data, size);
  const auto entries = BuildSettingsParser::entries(output);
  if (entries) {
    const std::string noisy = "xcodebuild[1:2] [MT] {\"a\": [ note\nCommand line invocation: [\n" + std::string(output) +
                              "\nbuild session not created after 15 seconds - still waiting ] } [x] done\n";
    fuzz::fuzzCheck(BuildSettingsParser::entries(noisy) == entries, "xcodebuild's lines changed readable settings");
  }
  (void)BuildSettingsParser::product(output);
  (void)BuildSettingsParser::versions(output);
  (void)BuildSettingsParser::projectFilePath(output);
  return 0;
}
