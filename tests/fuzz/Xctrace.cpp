// xctrace's device list: any text gives devices or nothing.
#include "FuzzCheck.h"
#include "models/Device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  for (const auto& device : Device::parseList(fuzz::text(data, size)))
    fuzz::fuzzCheck(!device.id.empty(), "a device without an identifier");
  return 0;
}
