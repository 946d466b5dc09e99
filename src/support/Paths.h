#pragma once

#include <filesystem>

namespace corvale {

// Every folder of the user's Library that the system reads or writes, computed from one home folder with the
// macOS layout. Carried in Dependencies so a test gives a temp home and can never reach a real folder.
struct Paths {
  std::filesystem::path home;

  static Paths forHome(std::filesystem::path home) { return Paths{std::move(home)}; }
  static Paths live();  // from $HOME

  std::filesystem::path library() const { return home / "Library"; }
  std::filesystem::path applicationSupport() const { return library() / "Application Support"; }
  std::filesystem::path storageFolder() const { return applicationSupport() / "Corvale"; }
  std::filesystem::path caches() const { return library() / "Caches"; }
  std::filesystem::path logsFolder() const { return caches() / "Corvale" / "Logs"; }
  std::filesystem::path derivedData() const { return library() / "Developer" / "Xcode" / "DerivedData"; }
  std::filesystem::path archives() const { return library() / "Developer" / "Xcode" / "Archives"; }
  std::filesystem::path swiftpm() const { return library() / "org.swift.swiftpm"; }
  std::filesystem::path swiftpmCache() const { return caches() / "org.swift.swiftpm"; }

  bool operator==(const Paths&) const = default;
};

}  // namespace corvale
