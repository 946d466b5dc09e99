#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace corvale {

// The steps of the reset ladder, cheapest first.
enum class ResetKind { resolve, clean, derivedData, packages, spmCache, killStuck };

inline constexpr std::array<ResetKind, 6> allResetKinds = {ResetKind::resolve, ResetKind::clean,
                                                           ResetKind::derivedData, ResetKind::packages,
                                                           ResetKind::spmCache, ResetKind::killStuck};

std::string_view rawValue(ResetKind kind);
std::optional<ResetKind> resetKindFromRaw(std::string_view text);  // exact, case-sensitive
bool needsConfirmation(ResetKind kind);
// What menus and the confirmation dialog show for a step.
std::string_view title(ResetKind kind);
std::string_view systemImage(ResetKind kind);
std::string_view help(ResetKind kind);

}  // namespace corvale
