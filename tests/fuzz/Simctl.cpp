// simctl's JSON listings: any text gives simulators or nothing, and log lines around a readable listing change
// nothing (lines before it that don't begin with a bracket, lines after it that don't end with one).
#include "FuzzCheck.h"
#include "models/SimctlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto text = fuzz::text(data, size);
  const auto simulators = SimctlParser::parseDevices(text);
  if (simulators) {
    const std::string noisy =
        "simctl[1:2] {\"a\": [ note\n\"an open quote [\n" + std::string(text) + "\n] noise } [\"x\"] note\n";
    fuzz::fuzzCheck(SimctlParser::parseDevices(noisy) == simulators, "log lines changed a readable listing");
  }
  fuzz::fuzzCheck(SimctlParser::availableRuntimeCount(text) >= 0, "a negative runtime count");
  (void)SimctlParser::runtimeDisplayName(text);
  return 0;
}
