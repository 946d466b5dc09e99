#include "support/DerivedDataFolders.h"

#include "support/PropertyList.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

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

// Nothing when `text` isn't UTF-8: its replacement characters would make different names equal.
std::optional<icu::UnicodeString> unicodeOf(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string back;
  if (unicode.toUTF8String(back) != text) return std::nullopt;
  return unicode;
}

// A Mac's file systems ignore Unicode normalization, and a name may reach the disk decomposed while the same name
// typed or cloned is composed: names compare in the composed form. Text that isn't UTF-8 compares by its bytes.
std::string composed(std::string_view text) {
  // Looked up once: ICU makes its instance on first use, and several threads list build-data folders at once.
  static const icu::Normalizer2* const nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  auto unicode = unicodeOf(text);
  if (!unicode || !nfc) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString normalized = nfc->normalize(*unicode, status);
  std::string result;
  return U_SUCCESS(status) ? normalized.toUTF8String(result) : std::string(text);
}

std::string caseFolded(const std::string& text) {
  auto unicode = unicodeOf(text);
  if (!unicode) return text;
  std::string result;
  return unicode->foldCase().toUTF8String(result);
}

bool samePath(const fs::path& a, const fs::path& b) { return composed(a.string()) == composed(b.string()); }

// Xcode records in the folder's info.plist which workspace it belongs to, so two same-named projects in different
// folders stay apart. A project bundle built through its inner workspace is still the same project. Nothing when
// the folder records none.
std::optional<bool> recordedAsOwn(const fs::path& folder, const fs::path& bundle) {
  const auto info = PropertyList::readDictionary(folder / "info.plist");
  if (!info) return std::nullopt;
  const auto entry = info->find("WorkspacePath");
  if (entry == info->end() || !entry->second.string()) return std::nullopt;
  const fs::path recorded = canonicalForm(*entry->second.string());
  const fs::path own = canonicalForm(bundle);
  return samePath(recorded, own) || samePath(recorded, canonicalForm(own / "project.xcworkspace"));
}

std::string bundlePath(const Project& project) {
  std::string bundle = project.path;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  return bundle;
}

}  // namespace

std::vector<fs::path> derivedDataFolders(const Project& project, const fs::path& derivedData) {
  const std::string bundle = bundlePath(project);
  const std::string stem = composed(folderStem(fs::path(bundle).stem().string()));
  const std::string foldedStem = caseFolded(stem);

  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(derivedData, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // "<stem>-<hash>"
    if (name.size() <= hashLength + 1 || name[name.size() - hashLength - 1] != '-' ||
        !isXcodeHash(std::string_view(name).substr(name.size() - hashLength)))
      continue;
    const std::string named = composed(std::string_view(name).substr(0, name.size() - hashLength - 1));
    if (named == stem) {
      if (recordedAsOwn(it->path(), bundle) == false) continue;
    } else {
      // The volume may ignore case too, but a folder told apart by case alone is taken only when it records this
      // very project: Clear DerivedData must never remove more than it used to.
      if (caseFolded(named) != foldedStem || recordedAsOwn(it->path(), bundle) != true) continue;
    }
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
