/*
 * Tests fix how HTTPRequest::parse turns a byte buffer into a request, how HTTPRequestReader finds
 * a request across partial reads, and how HTTPResponse renders bytes for the wire. parse returns
 * std::nullopt while the head or the declared body is still short. Once the head is complete it
 * returns a request, and that request carries a fault when it can't be routed. status() and
 * description() map each fault to an answer code and text, and HTTPResponse::json and error build
 * the JSON bodies those answers use.
 */
#include "agent/HTTPRequest.h"
#include "agent/HTTPResponse.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using Query = std::map<std::string, std::string>;

TEST(HTTPRequest, ParsesCompleteHeads) {
  struct Case {
    std::string buffer;
    std::string method, path;
    Query query;
    std::string body;
  };
  // Parsing is lenient where it can be. The method is upper-cased, runs of spaces split the
  // request line, and the body stops at the declared length ("abcdef" with length 2 gives "ab").
  // An unparsable or out-of-range Content-Length gives an empty body, and a later Content-Length
  // replaces an earlier one (5 then 3 gives "abc"). In the query the last duplicate key wins and
  // empty keys are dropped. Bad escapes in the query stay literal while bad escapes in the path
  // are faults, and '+' stays '+'.
  std::vector<Case> cases = {
      {"GET /status HTTP/1.1\r\n\r\n", "GET", "/status", {}, ""},
      {"post /projects/A/build HTTP/1.1\r\n\r\n", "POST", "/projects/A/build", {}, ""},
      {"GET /x\r\n\r\n", "GET", "/x", {}, ""},                       // no version
      {"GET /x HTTP/1.0 extra\r\n\r\n", "GET", "/x", {}, ""},        // further words ignored
      {"GET   /x  HTTP/1.1\r\n\r\n", "GET", "/x", {}, ""},           // runs of spaces
      {"GET /x HTTP/1.1\r\nno colon here\r\nX: 1\r\n\r\n", "GET", "/x", {}, ""},
      {"POST /x HTTP/1.1\r\nContent-Length:  12 \r\n\r\nhello world!", "POST", "/x", {}, "hello world!"},
      {"POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nabcdef", "POST", "/x", {}, "ab"},
      {"POST /x HTTP/1.1\r\ncontent-LENGTH: abc\r\n\r\nabc", "POST", "/x", {}, ""},
      {"POST /x HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nabc", "POST", "/x", {}, "abc"},
      {"POST /x HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", "POST", "/x", {}, "abc"},
      {"POST /x HTTP/1.1\r\nContent-Length: 3x\r\n\r\nabc", "POST", "/x", {}, ""},
      {"POST /x HTTP/1.1\r\nContent-Length: -0\r\n\r\n", "POST", "/x", {}, ""},
      {"POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "POST", "/x", {}, ""},  // out of range
      {"POST /x HTTP/1.1\r\n Content-Length\t: 1\r\n\r\nZ", "POST", "/x", {}, "Z"},
      {"GET /projects/My%20App/build?wait=TRUE HTTP/1.1\r\n\r\n", "GET", "/projects/My App/build", {{"wait", "TRUE"}}, ""},
      {"GET /caf%C3%A9 HTTP/1.1\r\n\r\n", "GET", "/caf\u00e9", {}, ""},
      {"GET /x?a=1&a=2&flag&&b=x=y HTTP/1.1\r\n\r\n", "GET", "/x", {{"a", "2"}, {"flag", ""}, {"b", "x=y"}}, ""},
      {"GET /x?v=%zz&k%41=%41+b HTTP/1.1\r\n\r\n", "GET", "/x", {{"v", "%zz"}, {"kA", "A+b"}}, ""},
      {"GET /x?=b&==&a= HTTP/1.1\r\n\r\n", "GET", "/x", {{"b", ""}, {"a", ""}}, ""},
      {"GET /x?a==b HTTP/1.1\r\n\r\n", "GET", "/x", {{"a", "=b"}}, ""},
      {"GET /status? HTTP/1.1\r\n\r\n", "GET", "/status", {}, ""},
      {"GET ? HTTP/1.1\r\n\r\n", "GET", "/", {}, ""},
      {"GET /\xff\xfe HTTP/1.1\r\nX: \xc3\r\n\r\n", "GET", "/\uFFFD\uFFFD", {}, ""},  // invalid UTF-8 in the head
      {"GET / HTTP/1.1\r\n\r\nGET /second HTTP/1.1\r\n\r\n", "GET", "/", {}, ""},
  };
  // A complete, routable head must carry no fault, in addition to the expected fields.
  for (const auto& c : cases) {
    auto request = HTTPRequest::parse(c.buffer);
    ASSERT_TRUE(request) << c.buffer;
    EXPECT_EQ(request->fault, std::nullopt) << c.buffer;
    EXPECT_EQ(request->method, c.method) << c.buffer;
    EXPECT_EQ(request->path, c.path) << c.buffer;
    EXPECT_EQ(request->query, c.query) << c.buffer;
    EXPECT_EQ(request->body, c.body) << c.buffer;
  }
}

TEST(HTTPRequest, IncompleteUntilHeadAndBodyArrive) {
  // A bare "\n\n" does not end the head, and a body with 3 of 4 declared bytes is still
  // incomplete.
  for (std::string buffer : {"", "GET / HTTP/1.1\r\n", "GET / HTTP/1.1\r\n\r", "GET / HTTP/1.1\n\n",
                             "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nabc"})
    EXPECT_EQ(HTTPRequest::parse(buffer), std::nullopt) << buffer;
}

// Heads that can't be routed are answered at once with a clear error rather than read on or misrouted.
TEST(HTTPRequest, FaultsOfCompleteHeads) {
  struct Case {
    std::string buffer;
    HTTPRequestFault fault;
    int status;
  };
  // big alone is exactly the cap with no head end, which parse treats as incomplete; big + "x" is
  // one byte over it.
  std::string big(HTTPRequest::maxBytes, 'a');
  // A leading blank line ends the head at once, so the request line is empty. "%ff" decodes to a
  // byte that isn't UTF-8, so the path is refused. Both huge Content-Length values exceed the cap
  // before any body arrives.
  std::vector<Case> cases = {
      {"GET\r\n\r\n", HTTPRequestFault::malformedRequestLine, 400},
      {"\r\n\r\nGET / HTTP/1.1\r\n\r\n", HTTPRequestFault::malformedRequestLine, 400},
      {"GET /a%zz HTTP/1.1\r\n\r\n", HTTPRequestFault::malformedPath, 400},
      {"GET /a%4 HTTP/1.1\r\n\r\n", HTTPRequestFault::malformedPath, 400},
      {"GET /a% HTTP/1.1\r\n\r\n", HTTPRequestFault::malformedPath, 400},
      {"GET /a%ff HTTP/1.1\r\n\r\n", HTTPRequestFault::malformedPath, 400},  // not UTF-8
      {"POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n", HTTPRequestFault::negativeContentLength, 400},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", HTTPRequestFault::transferEncoding, 411},
      {"POST /x HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", HTTPRequestFault::tooLarge, 413},
      {"POST /x HTTP/1.1\r\nContent-Length: 9223372036854775807\r\n\r\n", HTTPRequestFault::tooLarge, 413},
      {big + "x", HTTPRequestFault::tooLarge, 413},  // no head end within the cap
  };
  for (const auto& c : cases) {
    auto request = HTTPRequest::parse(c.buffer);
    ASSERT_TRUE(request) << c.buffer.substr(0, 80);
    EXPECT_EQ(request->fault, c.fault) << c.buffer.substr(0, 80);
    // Each fault's answer code is fixed here, and its description must not be empty so the error
    // body says something.
    EXPECT_EQ(status(c.fault), c.status);
    EXPECT_FALSE(description(c.fault).empty());
  }
}

TEST(HTTPRequest, CapCountsHeadAndBody) {
  std::string head = "POST /x HTTP/1.1\r\nContent-Length: ";
  std::string tail = "\r\n\r\n";
  // Exactly the cap in all is a request; one byte more is refused.
  std::size_t length = HTTPRequest::maxBytes - head.size() - tail.size() - 7;
  std::string buffer = head + std::to_string(length) + tail + std::string(length, 'b');
  ASSERT_EQ(buffer.size(), HTTPRequest::maxBytes);
  auto request = HTTPRequest::parse(buffer);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->fault, std::nullopt);
  EXPECT_EQ(request->body.size(), length);
  // length + 1 has the same digit count, so this buffer is one byte over the cap and is refused
  // before being treated as complete.
  buffer = head + std::to_string(length + 1) + tail + std::string(length + 1, 'b');
  EXPECT_EQ(HTTPRequest::parse(buffer)->fault, HTTPRequestFault::tooLarge);
  // Without a head end, the cap itself keeps reading and one byte more is refused.
  EXPECT_EQ(HTTPRequest::parse(std::string(HTTPRequest::maxBytes, 'a')), std::nullopt);
}

TEST(HTTPRequest, ReaderFindsTheHeadEndAcrossReads) {
  std::string wire = "POST /projects/A/run?wait=1 HTTP/1.1\r\nHost: localhost:4747\r\nContent-Length: 4\r\n\r\n{}  extra";
  // Byte by byte, and split inside "\r\n\r\n".
  for (std::size_t step : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7), wire.size()}) {
    HTTPRequestReader reader;
    HTTPRequestReader::Outcome outcome = HTTPRequestReader::Outcome::incomplete;
    std::size_t at = 0;
    // The loop stops once append reports anything but incomplete, so the trailing " extra" may
    // never be appended; the body is still only the 4 declared bytes "{}  ".
    while (outcome == HTTPRequestReader::Outcome::incomplete && at < wire.size()) {
      outcome = reader.append(std::string_view(wire).substr(at, step));
      at += step;
    }
    ASSERT_EQ(outcome, HTTPRequestReader::Outcome::complete) << step;
    EXPECT_EQ(reader.request().body, "{}  ") << step;
    EXPECT_EQ(reader.request().host, "localhost:4747");
    EXPECT_TRUE(reader.request().wantsWait());
  }
}

TEST(HTTPRequest, HostAndOriginHeaders) {
  // Header names match without regard to case, and values are trimmed of surrounding spaces.
  auto request = HTTPRequest::parse("GET / HTTP/1.1\r\nHOST:  127.0.0.1:4747 \r\norigin: https://example.com\r\n\r\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->host, "127.0.0.1:4747");
  // hasOrigin only records that an Origin header is present, whatever its value.
  EXPECT_TRUE(request->hasOrigin);
  // Without a Host header, host is nullopt rather than an empty string.
  request = HTTPRequest::parse("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(request->host, std::nullopt);
  EXPECT_FALSE(request->hasOrigin);
}

TEST(HTTPRequest, WantsWait) {
  struct Case {
    std::string target;
    bool wait;
  };
  // The value is compared without regard to case against "true", "1" and "yes", while the key
  // "wait" must match exactly. Both are compared after percent-decoding ("w%61it=tru%65" counts).
  // A later duplicate decides, so "wait=true&wait=0" is false.
  std::vector<Case> cases = {
      {"/x?wait=true", true}, {"/x?wait=TRUE", true}, {"/x?wait=1", true},  {"/x?wait=Yes", true},
      {"/x?wait=on", false},  {"/x?wait=", false},    {"/x?wait", false},   {"/x?Wait=true", false},
      {"/x", false},          {"/x?wait=2", false},   {"/x?wait=true&wait=0", false},
      {"/x?w%61it=tru%65", true},
  };
  for (const auto& c : cases) {
    auto request = HTTPRequest::parse("POST " + c.target + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->wantsWait(), c.wait) << c.target;
  }
}

TEST(HTTPResponse, WireForm) {
  HTTPResponse response{200, "text/plain", "hi"};
  // data() adds "; charset=utf-8" to the content type, counts Content-Length from the body and
  // always asks to close.
  EXPECT_EQ(response.data(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n"
            "Connection: close\r\n\r\nhi");
  HTTPResponse failed{500, "application/json", ""};
  // An empty body still gets a full head, and 500 uses the reason phrase "Error".
  EXPECT_EQ(failed.data().substr(0, 20), "HTTP/1.1 500 Error\r\n");
}

TEST(HTTPResponse, ReasonPhrases) {
  // Unlisted codes such as 418 fall back to "Error", the same phrase as 500.
  std::vector<std::pair<int, std::string>> cases = {
      {200, "OK"},       {202, "Accepted"},  {400, "Bad Request"},         {403, "Forbidden"},
      {404, "Not Found"}, {409, "Conflict"}, {411, "Length Required"},     {413, "Content Too Large"},
      {500, "Error"},    {503, "Service Unavailable"}, {418, "Error"},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(HTTPResponse::reasonPhrase(status), phrase) << status;
}

TEST(HTTPResponse, JsonSortedPrettyWithTrailingLineFeed) {
  auto response = HTTPResponse::json(nlohmann::json{{"b", 1}, {"a", "x/y"}}, 202);
  EXPECT_EQ(response.status, 202);
  EXPECT_EQ(response.contentType, "application/json");
  // Keys come out sorted with two-space indentation and a closing line feed, and '/' is not
  // escaped.
  EXPECT_EQ(response.body, "{\n  \"a\": \"x/y\",\n  \"b\": 1\n}\n");
  EXPECT_NE(response.data().find("Content-Length: " + std::to_string(response.body.size()) + "\r\n"), std::string::npos);
  // error(status, text) wraps the text in an object under "error", which the server's error
  // answers rely on.
  EXPECT_EQ(HTTPResponse::error(404, "abcd").body, "{\n  \"error\": \"abcd\"\n}\n");
}

TEST(HTTPResponse, InvalidUtf8IsReplacedNotFatal) {
  // A byte that isn't UTF-8 becomes U+FFFD in the JSON body instead of making serialization fail.
  auto response = HTTPResponse::error(409, std::string("bad \xff byte"));
  EXPECT_EQ(response.status, 409);
  EXPECT_EQ(nlohmann::json::parse(response.body)["error"], "bad \uFFFD byte");
}

}  // namespace
}  // namespace corvale
