#pragma once

#include "models/IssueSeverity.h"
#include "runtime/UUID.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace corvale {

// One diagnostic parsed from a line of build output. Identity is the fresh id, so equal lines stay distinct.
struct BuildIssue {
  UUID id;
  IssueSeverity severity = IssueSeverity::error;
  std::optional<std::string> filePath;
  std::optional<std::int64_t> line;
  std::optional<std::int64_t> column;
  std::string message;

  // "View.swift:12:5", "View.swift:12", "View.swift", or nothing without a path.
  std::optional<std::string> location() const;

  bool operator==(const BuildIssue&) const = default;
};

void to_json(nlohmann::json& json, const BuildIssue& issue);

}  // namespace corvale
