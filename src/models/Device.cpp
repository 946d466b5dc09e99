#include "models/Device.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace corvale {

namespace {

// Compiled once for the life of the process; each parse makes its own matcher.
const icu::RegexPattern* devicePattern() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(R"(^(.+) \(([0-9.]+)\) \(([0-9A-Fa-f-]+)\)$)"), 0, error, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
  }();
  return pattern.get();
}

std::string_view trimBlanksAndTabs(std::string_view line) {
  auto start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  auto end = line.find_last_not_of(" \t");
  return line.substr(start, end + 1 - start);
}

// Calls `visit` with each line of `text` (split on "\n") trimmed of blanks and tabs, until it returns false. Only
// blanks and tabs are trimmed: a carriage return stays, and the pattern's "$" matches before it.
template <class Visit>
void forEachTrimmedLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (!visit(trimBlanksAndTabs(text.substr(start, end - start)))) return;
    start = end + 1;
  }
}

constexpr std::string_view devicesHeading = "== Devices ==";

}  // namespace

std::string Device::displayName() const { return osVersion.empty() ? name : name + " \u00B7 " + osVersion; }

std::vector<Device> Device::parseList(std::string_view text) {
  std::vector<Device> devices;
  const icu::RegexPattern* pattern = devicePattern();
  if (!pattern) return devices;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
  if (U_FAILURE(status)) return devices;

  bool inDevices = false;
  forEachTrimmedLine(text, [&](std::string_view line) {
    if (line.starts_with("==")) {
      inDevices = line == devicesHeading;
      return true;
    }
    if (!inDevices || line.empty()) return true;
    if (line.find(") (") == std::string_view::npos) return true;  // cannot match; spare the engine

    status = U_ZERO_ERROR;
    // Native indexes of a UTF-8 text are byte offsets, so the groups are cut from the line itself.
    icu::LocalUTextPointer utext(utext_openUTF8(nullptr, line.data(), static_cast<int64_t>(line.size()), &status));
    if (U_FAILURE(status)) return true;
    matcher->reset(utext.getAlias());
    if (!matcher->find(status) || U_FAILURE(status)) return true;
    auto group = [&](int index) {
      int64_t from = matcher->start64(index, status), to = matcher->end64(index, status);
      return std::string(line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    };
    Device device{group(3), group(1), "iOS " + group(2)};
    if (U_SUCCESS(status)) devices.push_back(std::move(device));
    return true;
  });
  return devices;
}

bool Device::hasDevicesSection(std::string_view text) {
  bool found = false;
  forEachTrimmedLine(text, [&](std::string_view line) {
    found = line == devicesHeading;
    return !found;
  });
  return found;
}

void to_json(nlohmann::json& json, const Device& device) {
  json = {{"id", device.id}, {"name", device.name}, {"osVersion", device.osVersion}};
}

}  // namespace corvale
