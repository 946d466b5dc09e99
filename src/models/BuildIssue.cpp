#include "models/BuildIssue.h"

#include <nlohmann/json.hpp>

namespace corvale {

namespace {

// The file name of a path as Foundation reads it: trailing slashes don't count and the root is "/".
std::string lastPathComponent(const std::string& path) {
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return path.empty() ? std::string() : std::string("/");
  auto slash = path.find_last_of('/', end);
  auto start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

}  // namespace

std::optional<std::string> BuildIssue::location() const {
  if (!filePath) return std::nullopt;
  std::string name = lastPathComponent(*filePath);
  if (!line) return name;
  name += ":" + std::to_string(*line);
  if (column) name += ":" + std::to_string(*column);
  return name;
}

void to_json(nlohmann::json& json, const BuildIssue& issue) {
  json = {{"id", issue.id.uuidString()}, {"severity", issue.severity}, {"message", issue.message}};
  if (issue.filePath) json["filePath"] = *issue.filePath;
  if (issue.line) json["line"] = *issue.line;
  if (issue.column) json["column"] = *issue.column;
}

}  // namespace corvale
