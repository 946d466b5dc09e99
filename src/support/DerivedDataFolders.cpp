#include "support/DerivedDataFolders.h"

#include "support/PropertyList.h"

#include <algorithm>
#include <string_view>

namespace corvale {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t hashLength = 28;

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Xcode's name for the project in DerivedData: each run of white space in the file name becomes one "_".
std::string folderStem(std::string_view name) {
  std::string stem;
  for (std::size_t i = 0; i < name.size();) {
    if (!isWhiteSpace(name[i])) {
      stem += name[i++];
      continue;
    }
    stem += '_';
    while (i < name.size() && isWhiteSpace(name[i])) ++i;
  }
  return stem;
}

// The folder name after "<stem>-": Xcode's hash of the project's path.
bool isXcodeHash(std::string_view text) {
  return text.size() == hashLength && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

fs::path canonicalForm(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  if (error) canonical = path.lexically_normal();
  if (canonical.has_relative_path() && canonical.filename().empty()) canonical = canonical.parent_path();
  return canonical;
}

// Xcode records in the folder's info.plist which workspace it belongs to, so two same-named projects in different
// folders stay apart. A project bundle built through its inner workspace is still the same project.
bool belongsElsewhere(const fs::path& folder, const fs::path& bundle) {
  const auto info = PropertyList::readDictionary(folder / "info.plist");
  if (!info) return false;
  const auto entry = info->find("WorkspacePath");
  if (entry == info->end() || !entry->second.string()) return false;
  const fs::path recorded = canonicalForm(*entry->second.string());
  const fs::path own = canonicalForm(bundle);
  return recorded != own && recorded != canonicalForm(own / "project.xcworkspace");
}

std::string bundlePath(const Project& project) {
  std::string bundle = project.path;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  return bundle;
}

}  // namespace

std::vector<fs::path> derivedDataFolders(const Project& project, const fs::path& derivedData) {
  const std::string bundle = bundlePath(project);
  const std::string prefix = folderStem(fs::path(bundle).stem().string()) + "-";

  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(derivedData, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !isXcodeHash(std::string_view(name).substr(prefix.size()))) continue;
    if (belongsElsewhere(it->path(), bundle)) continue;
    folders.push_back(it->path());
  }
  return folders;
}

fs::path derivedDataLocation(const Project& project, const Paths& paths, const std::optional<std::string>& customLocation) {
  if (!customLocation || customLocation->empty()) return paths.derivedData();
  fs::path location = fs::path(*customLocation).is_absolute()
                          ? fs::path(*customLocation)
                          : fs::path(bundlePath(project)).parent_path() / *customLocation;
  // One spelling, so its entries' parent is the location itself ("/DD/" and "/a/../DD" are "/DD").
  location = location.lexically_normal();
  if (location.has_relative_path() && location.filename().empty()) location = location.parent_path();
  return location;
}

}  // namespace corvale
