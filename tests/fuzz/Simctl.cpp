// simctl's JSON listings: any text gives simulators or nothing.
#include "FuzzCheck.h"
#include "models/SimctlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto text = fuzz::text(data, size);
  (void)SimctlParser::parseDevices(text);
  fuzz::fuzzCheck(SimctlParser::availableRuntimeCount(text) >= 0, "a negative runtime count");
  (void)SimctlParser::runtimeDisplayName(text);
  return 0;
}
