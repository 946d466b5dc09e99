/*
 * Maps each reset step to its stored raw name, its menu title, its icon name and its help text,
 * and maps a stored raw name back to its step. Each mapper is a switch over the six steps.
 * resetKindFromRaw inverts rawValue by scanning allResetKinds, so the two stay consistent as long
 * as no two raw values are equal. needsConfirmation singles out the global SwiftPM cache step and
 * the process-killing step.
 */
#include "models/ResetKind.h"

namespace corvale {

std::string_view rawValue(ResetKind kind) {
  switch (kind) {
    case ResetKind::resolve: return "resolve";
    case ResetKind::clean: return "clean";
    case ResetKind::derivedData: return "derivedData";
    case ResetKind::packages: return "packages";
    case ResetKind::spmCache: return "spmCache";
    case ResetKind::killStuck: return "killStuck";
  }
  // These switches have no default case, so only a value outside the six enumerators, such as one
  // cast from an int, reaches this fallback.
  return "";
}

std::optional<ResetKind> resetKindFromRaw(std::string_view text) {
  // This is a linear scan in ladder order, and the first exact match is returned. A text such as
  // "Clean" or "clean build" equals no raw value and yields nothing.
  for (auto kind : allResetKinds)
    if (rawValue(kind) == text) return kind;
  return std::nullopt;
}

// Only spmCache and killStuck return true; resolve, clean, derivedData and packages return false.
bool needsConfirmation(ResetKind kind) { return kind == ResetKind::spmCache || kind == ResetKind::killStuck; }

std::string_view title(ResetKind kind) {
  switch (kind) {
    case ResetKind::resolve: return "Resolve Packages";
    case ResetKind::clean: return "Clean Build Folder";
    case ResetKind::derivedData: return "Clear DerivedData";
    case ResetKind::packages: return "Reset Package Caches";
    case ResetKind::spmCache: return "Clear Global SPM Cache";
    case ResetKind::killStuck: return "Kill Stuck Processes";
  }
  return "";
}

std::string_view systemImage(ResetKind kind) {
  switch (kind) {
    case ResetKind::resolve: return "arrow.down.circle";
    case ResetKind::clean: return "paintbrush";
    case ResetKind::derivedData: return "folder.badge.minus";
    case ResetKind::packages: return "shippingbox";
    case ResetKind::spmCache: return "externaldrive.badge.minus";
    case ResetKind::killStuck: return "bolt.trianglebadge.exclamationmark";
  }
  return "";
}

std::string_view help(ResetKind kind) {
  switch (kind) {
    case ResetKind::resolve: return "xcodebuild -resolvePackageDependencies \u2014 fetch Swift packages. No Xcode needed.";
    case ResetKind::clean: return "xcodebuild clean \u2014 fastest, clears this scheme's products.";
    case ResetKind::derivedData: return "Delete this project's DerivedData folder. Fixes most stale-build issues.";
    case ResetKind::packages: return "Remove Package.resolved, .swiftpm, and resolved SourcePackages, then re-resolve.";
    case ResetKind::spmCache: return "Delete the global ~/Library SwiftPM cache. Affects ALL projects.";
    case ResetKind::killStuck: return "Force-kill hung xcodebuild and quit the Simulator app.";
  }
  return "";
}

}  // namespace corvale
