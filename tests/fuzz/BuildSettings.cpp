// xcodebuild -showBuildSettings -json: any output gives settings or nothing.
#include "FuzzCheck.h"
#include "clients/BuildSettingsParser.h"
#include "clients/BuildSettingsParserVersions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto output = fuzz::text(data, size);
  (void)BuildSettingsParser::entries(output);
  (void)BuildSettingsParser::product(output);
  (void)BuildSettingsParser::versions(output);
  (void)BuildSettingsParser::projectFilePath(output);
  return 0;
}
