#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// A head the server answers with an error instead of routing it.
enum class HTTPRequestFault {
  malformedRequestLine,   // fewer than two words: no method and target to route
  malformedPath,          // a bad %-escape or escaped bytes that aren't UTF-8
  negativeContentLength,  // no body length to read
  transferEncoding,       // chunked and other codings aren't read; the body would be lost
  tooLarge,               // more than maxBytes in all
};

// The status and the message of the JSON error answer.
int status(HTTPRequestFault fault);
std::string description(HTTPRequestFault fault);

// One request as the agent API reads it: a head ended by an empty line and Content-Length bytes of body.
struct HTTPRequest {
  // The most a request may buffer, head and body together.
  static constexpr std::size_t maxBytes = 1048576;

  std::string method;                       // upper-cased
  std::string path;                         // before the first "?", percent-decoded
  std::map<std::string, std::string> query;  // after the first "?", percent-decoded where that works
  std::string body;                         // exactly Content-Length bytes

  // What the server checks before routing.
  std::optional<std::string> host;
  bool hasOrigin = false;
  std::int64_t contentLength = 0;
  std::optional<HTTPRequestFault> fault;

  // The request once `buffer` holds all of it; nothing while it is incomplete. A head that can't be routed comes
  // back with `fault` set as soon as it is complete.
  static std::optional<HTTPRequest> parse(std::string_view buffer);

  // The offset of the first "\r\n\r\n" at or after `from`.
  static std::optional<std::size_t> findHeadEnd(std::string_view buffer, std::size_t from = 0);
  // The head's fields (body empty); `head` is everything before the "\r\n\r\n".
  static HTTPRequest parseHead(std::string_view head);

  // ?wait=1, true or yes (any case).
  bool wantsWait() const;

  bool operator==(const HTTPRequest&) const = default;
};

// Incremental reading of one connection's request: each read is appended and the head end searched only in the new
// bytes, so a request dribbled in byte by byte costs linear time.
class HTTPRequestReader {
 public:
  enum class Outcome { incomplete, complete, tooLarge };

  Outcome append(std::string_view bytes);
  // The request once append() said complete (or the head's fault).
  const HTTPRequest& request() const { return m_request; }
  std::size_t bufferedBytes() const { return m_buffer.size(); }

 private:
  std::string m_buffer;
  std::size_t m_searchedUpTo = 0;
  std::optional<std::size_t> m_headEnd;
  HTTPRequest m_request;
};

}  // namespace corvale
