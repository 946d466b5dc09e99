#pragma once

#include "models/MinimumVersion.h"
#include "support/Paths.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// The one stored forced-update floor, kept as JSON in minimum-version.json in the application-support folder.
// Its only source is the application's --minimum-version option; nothing else writes the file.
class MinimumVersionStore {
 public:
  explicit MinimumVersionStore(std::filesystem::path file) : m_file(std::move(file)) {}
  static MinimumVersionStore at(const Paths& paths);

  // Stores the trimmed version with `issuedAt` unless the stored floor is newer (a greater issuedAt); a blank or
  // absent version lifts the floor. A stored file that doesn't decode counts as no floor and is set aside, not
  // lost. Never fails towards the caller: what can't be written stays as it was.
  void storeIfNewer(const std::optional<std::string>& version, std::int64_t issuedAt) const;

  // The stored floor when `runningVersion` is older than it; nothing when none is stored or it is met.
  std::optional<MinimumVersion> currentRequirement(std::string_view runningVersion) const;

  // The stored floor, or nothing when none is stored or it doesn't decode.
  std::optional<MinimumVersion> stored() const;

  const std::filesystem::path& file() const { return m_file; }

 private:
  std::filesystem::path m_file;
};

}  // namespace corvale
