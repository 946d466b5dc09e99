#pragma once

#include "features/ProjectFeature.h"
#include "presenters/Mark.h"
#include "presenters/ProjectDetailPresenter.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// The destination button's label and the rows of its popover.
struct DestinationPickerPresenter {
  struct Label {
    std::optional<SymbolMark> mark;  // none for "Choose Destination"
    std::string text;
    bool secondary = false;
    bool operator==(const Label&) const = default;
  };
  struct Row {
    enum class Kind { destination, sectionHeader, message };
    Kind kind = Kind::destination;
    std::optional<std::string> destination;  // what choosing the row sends; none for the "None" row
    SymbolMark mark;
    std::string title;
    bool selected = false;
    bool reducedMemory = false;           // the "reduced memory" capsule
    std::optional<std::string> memory;    // a booted simulator's footprint
    std::vector<ProjectDetailPresenter::ConflictApp> conflicts;  // at most five
    bool operator==(const Row&) const = default;
  };

  static constexpr std::string_view accessibleName = "Run destination";
  static constexpr std::string_view chevronSymbol = "chevron.up.chevron.down";
  static constexpr std::string_view reducedMemoryText = "reduced memory";
  static constexpr std::size_t maxConflictIcons = 5;

  static Label label(const ProjectFeature::State& state);
  static std::vector<Row> rows(const ProjectFeature::State& state);
  // "iPhone 16 · iOS 18.2"
  static std::string simulatorTitle(const Simulator& simulator);
};

}  // namespace corvale
