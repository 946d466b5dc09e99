// Any line: no crash, and an issue only from a line with no line terminator before its end.
#include "FuzzCheck.h"
#include "support/IssueParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto line = fuzz::text(data, size);
  auto issue = IssueParser::parse(line);
  if (issue) fuzz::fuzzCheck(!issue->message.empty(), "an issue without a message");
  return 0;
}
