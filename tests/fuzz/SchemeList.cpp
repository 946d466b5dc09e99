// xcodebuild -list -json: any output gives lists, possibly empty.
#include "FuzzCheck.h"
#include "clients/SchemeListParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)corvale::SchemeListParser::listing(corvale::fuzz::text(data, size));
  return 0;
}
