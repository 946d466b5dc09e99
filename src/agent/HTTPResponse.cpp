#include "agent/HTTPResponse.h"

namespace corvale {

namespace {

std::optional<std::string> encoded(const nlohmann::json& value) {
  try {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

HTTPResponse HTTPResponse::json(const nlohmann::json& value, int status) {
  if (auto body = encoded(value)) return {status, "application/json", std::move(*body)};
  return {500, "application/json", *encoded(nlohmann::json{{"error", "Could not encode the response."}})};
}

HTTPResponse HTTPResponse::error(int status, std::string message) {
  return json(nlohmann::json{{"error", std::move(message)}}, status);
}

HTTPResponse HTTPResponse::text(std::string text) { return {200, "text/plain", std::move(text)}; }

std::string HTTPResponse::data() const {
  std::string out;
  out.reserve(128 + body.size());
  out += "HTTP/1.1 ";
  out += std::to_string(status);
  out += ' ';
  out += reasonPhrase(status);
  out += "\r\nContent-Type: ";
  out += contentType;
  out += "; charset=utf-8\r\nContent-Length: ";
  out += std::to_string(body.size());
  out += "\r\nConnection: close\r\n\r\n";
  out += body;
  return out;
}

std::string_view HTTPResponse::reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace corvale
