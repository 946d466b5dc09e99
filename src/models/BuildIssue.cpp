#include "models/BuildIssue.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::string_view rawValue(IssueSeverity severity) {
  switch (severity) {
    case IssueSeverity::note: return "note";
    case IssueSeverity::warning: return "warning";
    case IssueSeverity::error: return "error";
  }
  return "";
}

std::optional<IssueSeverity> issueSeverityFromRaw(std::string_view text) {
  for (auto severity : {IssueSeverity::note, IssueSeverity::warning, IssueSeverity::error})
    if (rawValue(severity) == text) return severity;
  return std::nullopt;
}

void to_json(nlohmann::json& json, IssueSeverity severity) { json = std::string(rawValue(severity)); }

std::optional<std::string> BuildIssue::location() const {
  if (!filePath) return std::nullopt;
  auto slash = filePath->find_last_of('/');
  std::string name = slash == std::string::npos ? *filePath : filePath->substr(slash + 1);
  if (name.empty() && slash != std::string::npos) {
    // A trailing slash: the last component is the one before it.
    auto trimmed = filePath->substr(0, filePath->find_last_not_of('/') + 1);
    auto previous = trimmed.find_last_of('/');
    name = previous == std::string::npos ? trimmed : trimmed.substr(previous + 1);
  }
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
