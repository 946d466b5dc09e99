#include "Scenario.h"

#include "Output.h"
#include "Signals.h"
#include "ToolError.h"
#include "runtime/OutsideJson.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScenarioFile = "fake-xcode.json";

std::optional<fs::path> findScenarioFile(const fs::path& containerPath) {
  fs::path folder = containerPath.parent_path();
  if (folder.extension() == ".xcodeproj") folder = folder.parent_path();  // Shop.xcodeproj/project.xcworkspace
  for (int level = 0; level < 3 && !folder.empty(); ++level) {
    std::error_code error;
    if (fs::is_regular_file(folder / kScenarioFile, error)) return folder / kScenarioFile;
    if (folder == folder.root_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

[[noreturn]] void bad(const fs::path& file, const std::string& message) {
  throw ToolError(file.string() + ": " + message, kBadState);
}

std::vector<std::string> linesOf(const fs::path& file, const fs::path& scenarioFile) {
  std::ifstream in(file, std::ios::binary);
  if (!in) bad(scenarioFile, "cannot read log " + file.string());
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

Step stepFrom(const nlohmann::json& json, const fs::path& scenarioFile) {
  Step step;
  if (json.is_null()) return step;
  if (!json.is_object()) bad(scenarioFile, "a step must be an object: " + json.dump());
  if (json.contains("log")) step.lines = linesOf(scenarioFile.parent_path() / json["log"].get<std::string>(), scenarioFile);
  for (const auto& line : json.value("lines", std::vector<std::string>{})) step.lines.push_back(line);
  step.linesAfter = json.value("linesAfter", std::vector<std::string>{});
  step.exitStatus = json.value("exitStatus", 0);
  step.lineDelayMs = json.value("lineDelayMs", 0);
  step.repeat = json.value("repeat", 1);
  return step;
}

Target targetFrom(const nlohmann::json& json) {
  Target target;
  target.name = json.at("name").get<std::string>();
  target.type = json.value("type", std::string("app"));
  target.bundleIdentifier = json.value("bundleIdentifier", std::string());
  target.extensionPoint = json.value("extensionPoint", std::string());
  target.buildSettings = json.value("buildSettings", nlohmann::json::object());
  target.info = json.value("info", nlohmann::json::object());
  target.app = json.value("app", nlohmann::json());
  return target;
}

Scenario defaultScenario(const std::string& projectName) {
  Scenario scenario;
  scenario.schemes = {{projectName, {}}};
  scenario.configurations = {"Debug", "Release"};
  Target app;
  app.name = projectName;
  app.bundleIdentifier = "com.example." + projectName;
  scenario.targets.push_back(app);
  return scenario;
}

nlohmann::json readScenarioFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto json = corvale::parseOutsideJson(text.str());
  if (json.is_discarded())
    bad(file, "not JSON, or nested deeper than " + std::to_string(corvale::outsideJsonDepthLimit) + " levels");
  return json;
}

}  // namespace

Scenario loadScenario(const Context& context, const fs::path& containerPath, const std::string& projectName) {
  auto file = findScenarioFile(containerPath);
  if (!file) return defaultScenario(projectName);
  nlohmann::json json = readScenarioFile(*file);
  if (!json.is_object()) bad(*file, "expected a JSON object");

  const std::string defaultName = json.value("scenario", std::string());
  const std::string name = context.config.scenario.value_or(defaultName);
  nlohmann::json variants = json.value("scenarios", nlohmann::json::object());
  json.erase("scenarios");
  if (variants.contains(name)) {
    json.merge_patch(variants[name]);
  } else if (name != defaultName) {
    bad(*file, "no scenario named \"" + name + "\"");
  }

  Scenario scenario = defaultScenario(projectName);
  scenario.file = *file;
  scenario.name = name;
  try {
    if (json.contains("schemes")) {
      scenario.schemes.clear();
      for (const auto& scheme : json["schemes"]) {
        if (scheme.is_string()) scenario.schemes.push_back({scheme.get<std::string>(), {}});
        else scenario.schemes.push_back({scheme.at("name").get<std::string>(), scheme.value("targets", std::vector<std::string>{})});
      }
    }
    if (json.contains("configurations")) scenario.configurations = json["configurations"].get<std::vector<std::string>>();
    if (json.contains("project")) scenario.project = json["project"].get<std::string>();
    const auto platforms = json.value("platforms", std::vector<std::string>{"iOS"});
    if (platforms.empty()) bad(*file, "\"platforms\" names no platform");
    scenario.supportsIOS = false;
    for (const auto& platform : platforms) {
      if (platform == "iOS") scenario.supportsIOS = true;
      else if (platform == "macOS" || platform == "Mac Catalyst") scenario.supportsMac = true;
      else bad(*file, "unknown platform \"" + platform + "\"");
      if (platform == "Mac Catalyst") scenario.macCatalyst = true;
    }
    scenario.versionsFromProjectFile = json.value("versionsFromProjectFile", false);
    scenario.buildSettings = json.value("buildSettings", nlohmann::json::object());
    if (json.contains("targets")) {
      scenario.targets.clear();
      for (const auto& target : json["targets"]) scenario.targets.push_back(targetFrom(target));
    }
    scenario.list = stepFrom(json.value("list", nlohmann::json()), *file);
    scenario.showBuildSettings = stepFrom(json.value("showBuildSettings", nlohmann::json()), *file);
    scenario.build = stepFrom(json.value("build", nlohmann::json()), *file);
    scenario.archive = json.contains("archive") ? stepFrom(json["archive"], *file) : scenario.build;
    scenario.clean = stepFrom(json.value("clean", nlohmann::json()), *file);
    scenario.resolve = stepFrom(json.value("resolve", nlohmann::json()), *file);
  } catch (const nlohmann::json::exception& error) {
    bad(*file, error.what());
  }
  for (const auto& scheme : scenario.schemes) {
    for (const auto& name : scheme.targets) {
      const bool known = std::any_of(scenario.targets.begin(), scenario.targets.end(), [&](const Target& t) { return t.name == name; });
      if (!known) bad(*file, "scheme \"" + scheme.name + "\" names no target \"" + name + "\"");
    }
  }
  // xcodebuild -list sorts schemes without regard to case ("swift-composable-architecture-benchmark" before
  // "SyncUps", "StatusKit-Package" before "StatusKitTests"), as in tests/fixtures/xcodebuild-list.
  std::stable_sort(scenario.schemes.begin(), scenario.schemes.end(), [](const Scheme& a, const Scheme& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](unsigned char x, unsigned char y) {
      return std::tolower(x) < std::tolower(y);
    });
  });
  return scenario;
}

const Scheme* Scenario::scheme(const std::string& name) const {
  for (const auto& scheme : schemes) {
    if (scheme.name == name) return &scheme;
  }
  return nullptr;
}

std::vector<Target> Scenario::targetsOf(const std::string& name) const {
  const Scheme* chosen = scheme(name);
  if (!chosen || chosen->targets.empty()) return targets;
  std::vector<Target> built;
  for (const auto& targetName : chosen->targets) {
    for (const auto& target : targets) {
      if (target.name == targetName) built.push_back(target);
    }
  }
  return built;
}

bool replay(const Step& step) {
  for (int round = 0; round < step.repeat; ++round) {
    for (const auto& line : step.lines) {
      if (Signals::stopRequested()) return false;
      writeOut(line + "\n");
      if (!Signals::sleepFor(step.lineDelayMs)) return false;
    }
  }
  return !Signals::stopRequested();
}

}  // namespace fakexcode
