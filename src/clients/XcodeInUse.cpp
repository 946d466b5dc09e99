#include "clients/XcodeInUse.h"

#include "support/Utf8.h"

namespace corvale {

std::optional<XcodeInUse> XcodeInUse::from(std::string_view developerFolder) {
  while (developerFolder.size() > 1 && developerFolder.back() == '/') developerFolder.remove_suffix(1);
  if (developerFolder.empty()) return std::nullopt;
  XcodeInUse xcode{std::string(developerFolder), std::nullopt};
  constexpr std::string_view inside = "/Contents/Developer";
  if (developerFolder.ends_with(inside)) {
    std::string_view app = developerFolder.substr(0, developerFolder.size() - inside.size());
    if (app.ends_with(".app")) xcode.app = std::string(app);
  }
  return xcode;
}

Result<std::optional<XcodeInUse>, Shell::LaunchError> XcodeInUse::find(const ToolPaths& tools, std::stop_token token) {
  auto result = Shell::capture(tools.xcodeSelect(), {"-p"}, std::nullopt, std::move(token));
  if (!result) return Failure{result.error()};
  if (result->exitCode != 0) return std::optional<XcodeInUse>();
  return from(Utf8::trimmedWhitespace(result->output));
}

}  // namespace corvale
