#include "support/MacroApproval.h"

#include "runtime/AtomicFile.h"
#include "runtime/OutsideJson.h"
#include "support/DerivedDataFolders.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <unistd.h>

namespace corvale::MacroApproval {

namespace {

using nlohmann::json;

enum class ReadOutcome { read, missing, failed };

// The whole file; a missing file is told apart from one that is there but can't be read.
ReadOutcome readWholeFile(const std::filesystem::path& path, std::string& content) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
  content.clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(descriptor);
      return ReadOutcome::failed;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(descriptor);
  return ReadOutcome::read;
}

std::optional<std::string> stringMember(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::vector<Pin>> knownPins(const std::string& content) {
  auto document = parseOutsideJson(content);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  auto list = document.find("pins");
  if (list == document.end() || !list->is_array()) return std::nullopt;
  if (!std::all_of(list->begin(), list->end(), [](const json& pin) { return pin.is_object(); })) return std::nullopt;

  std::vector<Pin> found;
  for (const auto& pin : *list) {
    auto identity = stringMember(pin, "identity");
    if (!identity || !knownMacros().contains(*identity)) continue;
    auto state = pin.find("state");
    if (state == pin.end() || !state->is_object()) continue;
    auto revision = stringMember(*state, "revision");
    if (!revision || revision->empty()) continue;
    found.push_back(Pin{*identity, *revision});
  }
  return found;
}

// Strict: every element an object with the three string members, or the file is not ours to rewrite.
std::optional<std::vector<Approval>> decodeApprovals(const std::string& content) {
  auto document = parseOutsideJson(content);
  if (document.is_discarded() || !document.is_array()) return std::nullopt;
  std::vector<Approval> approvals;
  approvals.reserve(document.size());
  for (const auto& entry : document) {
    if (!entry.is_object()) return std::nullopt;
    auto fingerprint = stringMember(entry, "fingerprint");
    auto identity = stringMember(entry, "packageIdentity");
    auto target = stringMember(entry, "targetName");
    if (!fingerprint || !identity || !target) return std::nullopt;
    approvals.push_back(Approval{*fingerprint, *identity, *target});
  }
  return approvals;
}

std::mutex& approvalLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

const std::map<std::string, std::vector<std::string>>& knownMacros() {
  static const std::map<std::string, std::vector<std::string>> table = {
      {"swift-case-paths", {"CasePathsMacros"}},
      {"swift-composable-architecture", {"ComposableArchitectureMacros"}},
      {"swift-dependencies", {"DependenciesMacrosPlugin"}},
      {"swift-perception", {"PerceptionMacros"}},
      {"swift-structured-queries", {"StructuredQueriesMacros", "StructuredQueriesSQLiteMacros"}},
  };
  return table;
}

std::filesystem::path trustFile(const Paths& paths) { return paths.swiftpm() / "security" / "macros.json"; }

std::vector<std::filesystem::path> resolvedFiles(const Project& project, const std::filesystem::path& derivedData) {
  const std::filesystem::path bundle(project.path);
  std::vector<std::filesystem::path> files{
      project.isWorkspace() ? bundle / "xcshareddata/swiftpm/Package.resolved"
                            : bundle / "project.xcworkspace/xcshareddata/swiftpm/Package.resolved"};
  for (const auto& folder : derivedDataFolders(project, derivedData)) files.push_back(folder / "SourcePackages/Package.resolved");
  return files;
}

std::vector<Pin> pins(const Project& project, const std::filesystem::path& derivedData) {
  std::string content;
  for (const auto& file : resolvedFiles(project, derivedData)) {
    if (readWholeFile(file, content) != ReadOutcome::read) continue;
    auto found = knownPins(content);
    if (found && !found->empty()) return *found;
  }
  return {};
}

void write(const std::vector<Approval>& approvals, const Paths& paths) {
  const auto file = trustFile(paths);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  json array = json::array();
  for (const auto& approval : approvals) {
    // json objects keep their keys sorted.
    array.push_back({{"fingerprint", approval.fingerprint},
                     {"packageIdentity", approval.packageIdentity},
                     {"targetName", approval.targetName}});
  }
  std::string bytes;
  try {
    bytes = array.dump(2);
  } catch (const json::exception&) {
    return;  // text that isn't UTF-8 can't be encoded; nothing is written
  }
  writeFileAtomically(file, bytes);  // a failure leaves the old file as it was
}

void approve(const Project& project, const Paths& paths, const std::filesystem::path& derivedData) {
  const auto projectPins = pins(project, derivedData);
  if (projectPins.empty()) return;

  std::lock_guard guard(approvalLock());
  std::vector<Approval> approvals;
  std::string content;
  switch (readWholeFile(trustFile(paths), content)) {
    case ReadOutcome::missing: break;
    case ReadOutcome::failed: return;
    case ReadOutcome::read: {
      auto decoded = decodeApprovals(content);
      if (!decoded) return;
      approvals = std::move(*decoded);
      break;
    }
  }

  bool changed = false;
  for (const auto& pin : projectPins) {
    for (const auto& target : knownMacros().at(pin.identity)) {
      // Entries at other revisions stay: Xcode checks the exact fingerprint, and another project may be pinned there.
      const Approval candidate{pin.revision, pin.identity, target};
      if (std::count(approvals.begin(), approvals.end(), candidate) == 1) continue;
      std::erase(approvals, candidate);
      approvals.push_back(candidate);
      changed = true;
    }
  }
  if (changed) write(approvals, paths);
}

}  // namespace corvale::MacroApproval
