#include "features/MinimumVersionStore.h"

#include "runtime/AtomicFile.h"
#include "support/StoragePaths.h"
#include "support/Utf8.h"
#include "support/Versions.h"

#include <nlohmann/json.hpp>
#include <system_error>

namespace corvale {

MinimumVersionStore MinimumVersionStore::at(const Paths& paths) {
  return MinimumVersionStore(StoragePaths{paths}.minimumVersionFile());
}

std::optional<MinimumVersion> MinimumVersionStore::stored() const {
  auto contents = readFile(m_file);
  return contents ? decodeMinimumVersion(*contents) : std::nullopt;
}

void MinimumVersionStore::storeIfNewer(const std::optional<std::string>& version, std::int64_t issuedAt) const {
  std::error_code error;
  bool exists = std::filesystem::exists(m_file, error);
  auto current = exists ? stored() : std::nullopt;
  if (current && current->issuedAt > issuedAt) return;

  std::string trimmed = Utf8::trimmedWhitespace(version.value_or(""));
  std::string encoded;
  if (!trimmed.empty()) {
    try {
      encoded = nlohmann::json(MinimumVersion{trimmed, issuedAt}).dump() + "\n";
    } catch (const nlohmann::json::exception&) {
      return;  // not UTF-8: nothing is stored
    }
  }
  // An unreadable file is moved aside rather than replaced, so whatever it held survives.
  if (exists && !current && !setAsideUnreadableFile(m_file)) return;

  if (trimmed.empty()) {
    std::filesystem::remove(m_file, error);
    return;
  }
  std::filesystem::create_directories(m_file.parent_path(), error);
  writeFileAtomically(m_file, encoded);
}

std::optional<MinimumVersion> MinimumVersionStore::currentRequirement(std::string_view runningVersion) const {
  auto floor = stored();
  if (!floor || compareVersions(runningVersion, floor->version) >= 0) return std::nullopt;
  return floor;
}

}  // namespace corvale
