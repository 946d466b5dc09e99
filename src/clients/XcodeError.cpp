#include "clients/XcodeError.h"

#include <deque>
#include <string_view>

namespace corvale {

namespace {

std::string lastNonEmptyLines(std::string_view text, std::size_t count) {
  std::deque<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      lines.push_back(text.substr(start, end - start));
      if (lines.size() > count) lines.pop_front();
    }
    start = end + 1;
  }
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += lines[i];
  }
  return joined;
}

}  // namespace

std::string XcodeError::description() const {
  switch (kind) {
    case Kind::launchFailed: return payload;
    case Kind::commandFailed: return "xcodebuild failed:\n" + lastNonEmptyLines(payload, 8);
    case Kind::noBuildSettings: return "Could not resolve the built .app from build settings.";
    case Kind::noSchemeSelected: return "Select a scheme before building.";
  }
  return payload;
}

}  // namespace corvale
