// The request parser: one parse of the whole buffer agrees with the reader fed in two reads, and a parsed
// request frames an answer.
#include "FuzzCheck.h"
#include "agent/HTTPRequest.h"
#include "agent/HTTPResponse.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  const auto bytes = fuzz::text(data, size);
  auto whole = HTTPRequest::parse(bytes);

  // Fed in two reads, the reader must agree with one parse of the whole buffer.
  HTTPRequestReader reader;
  std::size_t split = size ? data[0] % (size + 1) : 0;
  auto outcome = reader.append(bytes.substr(0, split));
  if (outcome == HTTPRequestReader::Outcome::incomplete) outcome = reader.append(bytes.substr(split));
  fuzz::fuzzCheck((outcome == HTTPRequestReader::Outcome::complete) == whole.has_value(), "the reader and one parse disagree");
  fuzz::fuzzCheck(!whole || reader.request() == *whole, "the reader read another request");

  if (whole) {
    fuzz::fuzzCheck(whole->fault || whole->body.size() == static_cast<std::size_t>(whole->contentLength), "the body is not Content-Length long");
    whole->wantsWait();
    HTTPResponse answer = HTTPResponse::error(400, "No route for " + whole->method + " " + whole->path + ".");
    fuzz::fuzzCheck(answer.status == 400 && !answer.data().empty(), "an error answer did not frame");
  }
  return 0;
}
