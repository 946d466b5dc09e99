#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace corvale {

// A depth-first walk below one folder, the way the file searches of the system need it: hidden entries are
// skipped, bundles are reported but not entered, symbolic links are reported but never followed, and folders
// that can't be listed are passed over. Entries of one folder come in name order so every walk is repeatable.
class FolderWalk {
 public:
  struct Entry {
    std::filesystem::path path;
    int level = 0;             // 1 for the walked folder's own entries, 2 for theirs, ...
    bool isDirectory = false;  // a real folder, not a link to one
  };
  enum class Next { proceed, skipDescendants, stop };

  // The extensions that stand for macOS packages here (compared in lower case). Asset catalogs are entered.
  static bool isBundleExtension(std::string_view extension);

  // False when the folder itself can't be listed; `visit` is then never called.
  static bool walk(const std::filesystem::path& folder, const std::function<Next(const Entry&)>& visit);
};

// The extension without its dot, of the last path component even when the path ends with a separator.
std::string pathExtension(const std::filesystem::path& path);
// The last path component, ignoring trailing separators.
std::string lastPathComponent(const std::filesystem::path& path);

}  // namespace corvale
