#include "agent/HTTPRequest.h"

#include "support/Utf8.h"

#include <cstring>
#include <limits>
#include <vector>

namespace corvale {

namespace {

constexpr std::string_view headEnd = "\r\n\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string uppercased(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Splits at `separator`, leaving out empty pieces; at most `maxSplits` splits (empty pieces don't count), the rest
// staying whole in the last piece.
std::vector<std::string_view> split(std::string_view text, char separator,
                                    std::size_t maxSplits = std::numeric_limits<std::size_t>::max()) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != separator) continue;
    bool appended = i > start;
    if (appended) pieces.push_back(text.substr(start, i - start));
    start = i + 1;
    if (appended && pieces.size() == maxSplits) break;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Nothing for a "%" without two hex digits or decoded bytes that are not UTF-8. "+" stays "+".
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (Utf8::repaired(out) != out) return std::nullopt;
  return out;
}

// Optional sign and decimal digits in the 64-bit signed range; anything else is 0.
std::int64_t contentLengthValue(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  // Accumulated as a negative number, whose range holds the smallest value too.
  std::int64_t value = 0;
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    int digit = c - '0';
    if (value < (lowest + digit) / 10) return 0;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == lowest) return 0;
    return -value;
  }
  return value;
}

}  // namespace

int status(HTTPRequestFault fault) {
  switch (fault) {
    case HTTPRequestFault::malformedRequestLine:
    case HTTPRequestFault::malformedPath:
    case HTTPRequestFault::negativeContentLength: return 400;
    case HTTPRequestFault::transferEncoding: return 411;
    case HTTPRequestFault::tooLarge: return 413;
  }
  return 400;
}

std::string description(HTTPRequestFault fault) {
  switch (fault) {
    case HTTPRequestFault::malformedRequestLine: return "The request line needs a method and a path.";
    case HTTPRequestFault::malformedPath: return "The path has a malformed %-escape.";
    case HTTPRequestFault::negativeContentLength: return "Content-Length is negative.";
    case HTTPRequestFault::transferEncoding: return "Send the body with a Content-Length; Transfer-Encoding is not supported.";
    case HTTPRequestFault::tooLarge: return "The request is larger than 1 MiB.";
  }
  return "Bad request.";
}

std::optional<std::size_t> HTTPRequest::findHeadEnd(std::string_view buffer, std::size_t from) {
  if (from >= buffer.size()) return std::nullopt;
  auto at = buffer.find(headEnd, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

HTTPRequest HTTPRequest::parseHead(std::string_view headBytes) {
  HTTPRequest request;
  std::string head = Utf8::repaired(headBytes);
  std::string_view rest = head;
  auto nextLine = [&rest]() {
    auto at = rest.find("\r\n");
    std::string_view line = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 2);
    return line;
  };

  std::string_view requestLine = nextLine();
  auto words = split(requestLine, ' ');
  if (words.size() < 2) {
    request.fault = HTTPRequestFault::malformedRequestLine;
    return request;
  }

  bool negativeLength = false;
  bool chunked = false;
  while (!rest.empty()) {
    std::string_view line = nextLine();
    if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string name = lowercased(trimmed(line.substr(0, colon)));
      std::string_view value = trimmed(line.substr(colon + 1));
      if (name == "content-length") {
        request.contentLength = contentLengthValue(value);
        negativeLength = request.contentLength < 0;
      } else if (name == "host") {
        request.host = std::string(value);
      } else if (name == "origin") {
        request.hasOrigin = true;
      } else if (name == "transfer-encoding") {
        chunked = true;
      }
    }
  }

  request.method = uppercased(words[0]);
  auto target = split(words[1], '?', 1);
  std::string_view pathPiece = target.empty() ? std::string_view("/") : target[0];
  if (auto path = percentDecoded(pathPiece)) {
    request.path = *path;
  } else {
    request.path = std::string(1, '/');  // "/" (g++ 12 warns falsely on the literal)
    request.fault = HTTPRequestFault::malformedPath;
  }
  if (target.size() == 2) {
    for (std::string_view piece : split(target[1], '&')) {
      auto parts = split(piece, '=', 1);
      if (parts.empty()) continue;
      auto decodedOrRaw = [](std::string_view part) { return percentDecoded(part).value_or(std::string(part)); };
      request.query[decodedOrRaw(parts[0])] = parts.size() == 2 ? decodedOrRaw(parts[1]) : std::string();
    }
  }

  if (negativeLength) request.fault = HTTPRequestFault::negativeContentLength;
  if (chunked) request.fault = HTTPRequestFault::transferEncoding;
  return request;
}

std::optional<HTTPRequest> HTTPRequest::parse(std::string_view buffer) {
  HTTPRequestReader reader;
  if (reader.append(buffer) != HTTPRequestReader::Outcome::complete) return std::nullopt;
  return reader.request();
}

bool HTTPRequest::wantsWait() const {
  auto it = query.find("wait");
  if (it == query.end()) return false;
  std::string value = lowercased(it->second);
  return value == "1" || value == "true" || value == "yes";
}

HTTPRequestReader::Outcome HTTPRequestReader::append(std::string_view bytes) {
  m_buffer.append(bytes);
  if (!m_headEnd) {
    // The end marker may straddle the previous read, so look back three bytes.
    std::size_t from = m_searchedUpTo >= headEnd.size() - 1 ? m_searchedUpTo - (headEnd.size() - 1) : 0;
    m_headEnd = HTTPRequest::findHeadEnd(m_buffer, from);
    m_searchedUpTo = m_buffer.size();
    if (!m_headEnd) {
      if (m_buffer.size() <= HTTPRequest::maxBytes) return Outcome::incomplete;
      m_request = HTTPRequest();
      m_request.fault = HTTPRequestFault::tooLarge;
      return Outcome::complete;
    }
    m_request = HTTPRequest::parseHead(std::string_view(m_buffer).substr(0, *m_headEnd));
    std::size_t bodyStart = *m_headEnd + headEnd.size();
    if (!m_request.fault && (bodyStart > HTTPRequest::maxBytes ||
                             static_cast<std::uint64_t>(m_request.contentLength) > HTTPRequest::maxBytes - bodyStart))
      m_request.fault = HTTPRequestFault::tooLarge;
    if (m_request.fault) return Outcome::complete;
  }
  std::size_t bodyStart = *m_headEnd + headEnd.size();
  auto length = static_cast<std::size_t>(m_request.contentLength);
  if (m_buffer.size() - bodyStart < length) return Outcome::incomplete;
  m_request.body = m_buffer.substr(bodyStart, length);
  return Outcome::complete;
}

}  // namespace corvale
