// libFuzzer target for the agent API's request parser; its seed corpus also runs as an ordinary test.

#include "agent/HTTPRequest.h"
#include "agent/HTTPResponse.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto whole = HTTPRequest::parse(bytes);

  // Fed in two reads, the reader must agree with one parse of the whole buffer.
  HTTPRequestReader reader;
  std::size_t split = size ? data[0] % (size + 1) : 0;
  auto outcome = reader.append(bytes.substr(0, split));
  if (outcome == HTTPRequestReader::Outcome::incomplete) outcome = reader.append(bytes.substr(split));
  if ((outcome == HTTPRequestReader::Outcome::complete) != whole.has_value()) std::abort();
  if (whole && !(reader.request() == *whole)) std::abort();

  if (whole) {
    if (!whole->fault && whole->body.size() != static_cast<std::size_t>(whole->contentLength)) std::abort();
    whole->wantsWait();
    HTTPResponse answer = HTTPResponse::error(400, "No route for " + whole->method + " " + whole->path + ".");
    if (answer.status != 400 || answer.data().empty()) std::abort();
  }
  return 0;
}
