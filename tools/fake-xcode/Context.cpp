#include "Context.h"

#include "StateFile.h"
#include "ToolError.h"
#include "XcodeApp.h"

#include <cstdlib>
#include <system_error>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

// A bare name (called through PATH by hand) is looked up the way a shell would.
fs::path linkPath(std::string_view argv0) {
  if (argv0.find('/') != std::string_view::npos) return fs::path(argv0);
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "";
  while (!folders.empty()) {
    auto colon = folders.find(':');
    fs::path candidate = fs::path(folders.substr(0, colon)) / argv0;
    std::error_code error;
    if (fs::exists(candidate, error)) return candidate;
    if (colon == std::string_view::npos) break;
    folders.remove_prefix(colon + 1);
  }
  return fs::path(argv0);
}

std::string stringOr(const nlohmann::json& config, const char* key, std::string fallback, const fs::path& file) {
  if (!config.contains(key)) return fallback;
  if (!config[key].is_string()) throw ToolError(file.string() + ": \"" + key + "\" must be a string", kBadState);
  return config[key].get<std::string>();
}

Config loadConfig(const fs::path& root, const fs::path& state) {
  const fs::path file = state / "config.json";
  nlohmann::json json = StateFile::read(file);
  if (json.is_null()) json = nlohmann::json::object();
  if (!json.is_object()) throw ToolError(file.string() + ": expected a JSON object", kBadState);
  Config config;
  const char* envHome = std::getenv("HOME");
  std::string home = (envHome && *envHome) ? envHome : (root / "home").string();
  config.home = stringOr(json, "home", home, file);
  config.developerDir = stringOr(json, "developerDir", config.developerDir, file);
  config.xcodeVersion = stringOr(json, "xcodeVersion", config.xcodeVersion, file);
  config.xcodeBuild = stringOr(json, "xcodeBuild", config.xcodeBuild, file);
  auto layoutOf = [&](const nlohmann::json& layout, const char* key) {
    if (!layout.is_number_integer() || (layout != 26 && layout != 27))
      throw ToolError(file.string() + ": \"" + key + "\" must be 26 or 27", kBadState);
    return layout.get<int>();
  };
  if (json.contains("xcodeLayout") && !json["xcodeLayout"].is_null())
    config.xcodeLayout = layoutOf(json["xcodeLayout"], "xcodeLayout");
  for (const auto& other : json.value("otherXcodes", nlohmann::json::array())) {
    if (!other.is_object() || !other.contains("app") || !other["app"].is_string())
      throw ToolError(file.string() + ": each of \"otherXcodes\" needs an \"app\" path", kBadState);
    config.otherXcodes.push_back({other["app"].get<std::string>(), layoutOf(other.value("layout", nlohmann::json()), "layout")});
  }
  if (json.contains("scenario") && !json["scenario"].is_null()) config.scenario = stringOr(json, "scenario", "", file);
  return config;
}

}  // namespace

std::optional<fs::path> toolRootFrom(std::string_view argv0) {
  fs::path link = linkPath(argv0);
  std::error_code error;
  if (link.is_relative()) link = fs::current_path(error) / link;
  link = link.lexically_normal();
  const fs::path folder = link.parent_path();
  const std::string folderName = folder.filename().string();
  if ((folderName != "bin" && folderName != "libexec") || folder.parent_path().filename() != "usr") return std::nullopt;
  return folder.parent_path().parent_path();
}

Context Context::forRoot(const fs::path& root) {
  Context context;
  context.root = root;
  context.state = root / "state";
  std::error_code error;
  fs::create_directories(context.state, error);
  if (error) throw ToolError("cannot create " + context.state.string() + ": " + error.message(), kBadState);
  context.cwd = fs::current_path(error);
  context.config = loadConfig(root, context.state);
  layOutXcode(context.config);
  return context;
}

Context Context::make(std::string_view argv0, std::vector<std::string> args) {
  auto root = toolRootFrom(argv0);
  if (!root) {
    throw ToolError("cannot tell the tool root from " + std::string(argv0) +
                        " (expected <root>/usr/bin/<tool> or <root>/usr/libexec/<tool>)",
                    kUsage);
  }
  Context context = forRoot(*root);
  context.tool = fs::path(argv0).filename().string();
  context.args = std::move(args);
  return context;
}

}  // namespace fakexcode
