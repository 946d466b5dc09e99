#pragma once

// The colour names presenters hand to views, and the two marks every view shares: a build phase's colour and
// an issue severity's symbol and colour. Views keep the name on the widget (property "colourName") and turn it
// into a colour with views/Colours, so tests check names, not pixels.

#include "models/BuildPhase.h"
#include "models/IssueSeverity.h"

#include <string>
#include <string_view>

namespace corvale {

namespace ColourName {
inline constexpr std::string_view blue = "blue";
inline constexpr std::string_view green = "green";
inline constexpr std::string_view red = "red";
inline constexpr std::string_view orange = "orange";
inline constexpr std::string_view yellow = "yellow";
inline constexpr std::string_view purple = "purple";
inline constexpr std::string_view gray = "gray";
inline constexpr std::string_view white = "white";
// The platform's secondary and tertiary text colours and its accent (tint) colour.
inline constexpr std::string_view secondary = "secondary";
inline constexpr std::string_view tertiary = "tertiary";
inline constexpr std::string_view accent = "accent";
}  // namespace ColourName

// A symbol drawn in a colour.
struct SymbolMark {
  std::string symbol;
  std::string colour;
  bool operator==(const SymbolMark&) const = default;
};

namespace Palette {

// idle gray; the four working phases before running blue; running and succeeded green; archiving purple;
// failed red; cancelled orange.
std::string_view phaseColour(BuildPhase phase);
// error "xmark.octagon.fill" red, warning "exclamationmark.triangle.fill" yellow, note "info.circle" gray.
SymbolMark severityMark(IssueSeverity severity);

}  // namespace Palette
}  // namespace corvale
