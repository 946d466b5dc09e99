#pragma once

#include "features/ProjectFeature.h"
#include "presenters/Mark.h"

#include <optional>
#include <string>
#include <vector>

namespace corvale {

// The issues list: one row per diagnostic in arrival order, or the empty-state placeholder.
struct IssuesListPresenter {
  struct Placeholder {
    std::string title;
    std::string symbol;
    std::string description;
    bool operator==(const Placeholder&) const = default;
  };
  struct Row {
    UUID id;
    SymbolMark mark;
    std::string message;
    std::optional<std::string> location;
    std::string tooltip;  // empty: none
    bool operator==(const Row&) const = default;
  };

  static constexpr int messageLineLimit = 3;

  // None while there are issues.
  static std::optional<Placeholder> placeholder(const ProjectFeature::State& state);
  static Row row(const BuildIssue& issue);
};

}  // namespace corvale
