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
  return "";
}

std::optional<ResetKind> resetKindFromRaw(std::string_view text) {
  for (auto kind : allResetKinds)
    if (rawValue(kind) == text) return kind;
  return std::nullopt;
}

bool needsConfirmation(ResetKind kind) { return kind == ResetKind::spmCache || kind == ResetKind::killStuck; }

}  // namespace corvale
