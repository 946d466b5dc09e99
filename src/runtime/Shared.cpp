#include "runtime/Shared.h"

#include "runtime/AtomicFile.h"
#include "runtime/OutsideJson.h"

namespace corvale {

SharedRegistry::FileLoad SharedRegistry::loadFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {std::nullopt, static_cast<bool>(error)};
  auto contents = readFile(path);
  if (!contents) return {std::nullopt, true};
  auto document = parseOutsideJson(*contents);
  if (document.is_discarded()) return {std::nullopt, true};
  return {std::move(document), false};
}

bool SharedRegistry::writeFile(const std::string& path, const nlohmann::json& document, bool& setAsideFirst) {
  if (setAsideFirst) {
    if (!setAsideUnreadableFile(path)) return false;
    setAsideFirst = false;
  }
  return writeSettingsFile(path, document.dump(2) + "\n");
}

}  // namespace corvale
