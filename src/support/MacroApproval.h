#pragma once

#include "models/Project.h"
#include "support/Paths.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvale {

// Pre-approves the macros of a few well-known packages in SwiftPM's per-user trust file before a build or an
// archive, so a project that uses one builds without first confirming the macro in Xcode. Never fails towards
// its caller and touches nothing but the trust file.
namespace MacroApproval {

// One entry of the trust file.
struct Approval {
  std::string fingerprint;      // the pinned revision
  std::string packageIdentity;  // as in Package.resolved, case-sensitive
  std::string targetName;       // the macro target
  bool operator==(const Approval&) const = default;
};

struct Pin {
  std::string identity;
  std::string revision;
  bool operator==(const Pin&) const = default;
};

// Package identity -> its macro targets, in order.
const std::map<std::string, std::vector<std::string>>& knownMacros();

// <home>/Library/org.swift.swiftpm/security/macros.json
std::filesystem::path trustFile(const Paths& paths);

// Where the project's Package.resolved may lie: the workspace's shared one, then each of its build-data folders'
// in the DerivedData folder `derivedData`.
std::vector<std::filesystem::path> resolvedFiles(const Project& project, const std::filesystem::path& derivedData);

// The known macro packages pinned by the first candidate file that pins any.
std::vector<Pin> pins(const Project& project, const std::filesystem::path& derivedData);

// Replaces the trust file's content atomically, pretty-printed with sorted keys; failures leave it as it was.
void write(const std::vector<Approval>& approvals, const Paths& paths);

// Adds the missing approvals of the project's pins (resolvedFiles) to the trust file under one process-wide lock;
// entries of the same package and target at other revisions are kept. A trust file that exists but can't be read or
// decoded is left alone: writing over it would lose the user's own approvals.
void approve(const Project& project, const Paths& paths, const std::filesystem::path& derivedData);

}  // namespace MacroApproval

}  // namespace corvale
