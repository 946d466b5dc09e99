#include "support/DerivedDataFolders.h"

namespace corvale {

std::vector<std::filesystem::path> derivedDataFolders(const Project& project, const Paths& paths) {
  std::string bundle = project.path;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  const std::string prefix = std::filesystem::path(bundle).stem().string() + "-";

  std::vector<std::filesystem::path> folders;
  std::error_code error;
  for (std::filesystem::directory_iterator it(paths.derivedData(), error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with(prefix)) folders.push_back(it->path());
  }
  return folders;
}

}  // namespace corvale
