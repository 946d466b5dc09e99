#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace corvale {

// One answer: the server writes it with four header lines and closes the connection.
struct HTTPResponse {
  int status = 200;
  std::string contentType;  // without parameters; "; charset=utf-8" is added on the wire
  std::string body;

  // Pretty-printed with sorted keys and a trailing line feed, as "application/json". Invalid UTF-8 in a text
  // becomes U+FFFD, so one odd byte in a path or a message can't fail an answer; any other encoding failure is a
  // 500 with an error body.
  static HTTPResponse json(const nlohmann::json& value, int status);
  // {"error": message}
  static HTTPResponse error(int status, std::string message);
  // 200, "text/plain".
  static HTTPResponse text(std::string text);

  // Status line, Content-Type, Content-Length, Connection: close, the empty line, then the body.
  std::string data() const;
  static std::string_view reasonPhrase(int status);

  bool operator==(const HTTPResponse&) const = default;
};

}  // namespace corvale
