// Any bytes as a property list (XML, binary or text): an error or a value, never a crash.
#include "FuzzCheck.h"
#include "support/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)corvale::PropertyList::parse(corvale::fuzz::text(data, size));
  return 0;
}
