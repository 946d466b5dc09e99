#include "Output.h"
#include "Processes.h"
#include "Products.h"
#include "Scenario.h"
#include "Signals.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

// xcodebuild's usage errors, in its own words.
constexpr int kXcodebuildUsage = 64;
constexpr int kXcodebuildFailed = 65;
constexpr int kXcodebuildNoInput = 66;

struct Arguments {
  std::vector<std::string> actions;
  std::optional<std::string> project, workspace, scheme, configuration, destination, archivePath, sdk;
  bool list = false, showBuildSettings = false, json = false, version = false, resolve = false;
  std::vector<std::pair<std::string, std::string>> settings;  // KEY=VALUE on the command line
};

[[noreturn]] void xcodebuildError(const std::string& message, int status) {
  throw ToolError("xcodebuild: error: " + message, status);
}

Arguments parse(const std::vector<std::string>& args) {
  static const std::set<std::string> flags = {"-quiet", "-skipMacroValidation", "-skipPackagePluginValidation",
                                              "-allowProvisioningUpdates", "-allowProvisioningDeviceRegistration",
                                              "-disableAutomaticPackageResolution", "-hideShellScriptEnvironment"};
  static const std::set<std::string> knownActions = {"build", "clean", "archive", "test", "analyze", "install",
                                                     "build-for-testing", "test-without-building", "docbuild"};
  Arguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= args.size()) xcodebuildError("option '" + arg + "' requires at least one argument", kXcodebuildUsage);
      into = args[++i];
    };
    if (arg == "-project") value(parsed.project);
    else if (arg == "-workspace") value(parsed.workspace);
    else if (arg == "-scheme") value(parsed.scheme);
    else if (arg == "-configuration") value(parsed.configuration);
    else if (arg == "-destination") value(parsed.destination);
    else if (arg == "-archivePath") value(parsed.archivePath);
    else if (arg == "-sdk") value(parsed.sdk);
    else if (arg == "-list") parsed.list = true;
    else if (arg == "-showBuildSettings") parsed.showBuildSettings = true;
    else if (arg == "-json") parsed.json = true;
    else if (arg == "-version") parsed.version = true;
    else if (arg == "-resolvePackageDependencies") parsed.resolve = true;
    else if (flags.contains(arg)) continue;
    else if (arg.starts_with("-")) xcodebuildError("invalid option '" + arg + "'", kXcodebuildUsage);
    else if (auto equals = arg.find('='); equals != std::string::npos) parsed.settings.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
    else if (knownActions.contains(arg)) parsed.actions.push_back(arg);
    else xcodebuildError("Unknown build action '" + arg + "'.", kXcodebuildUsage);
  }
  return parsed;
}

// The first project a workspace refers to (<FileRef location = "group:Runner.xcodeproj">).
fs::path workspaceProject(const fs::path& workspace) {
  std::ifstream in(workspace / "contents.xcworkspacedata");
  std::stringstream text;
  text << in.rdbuf();
  const std::string data = text.str();
  for (size_t at = data.find("location = \""); at != std::string::npos; at = data.find("location = \"", at + 1)) {
    const size_t start = at + 12;
    const size_t end = data.find('"', start);
    if (end == std::string::npos) break;
    std::string location = data.substr(start, end - start);
    auto colon = location.find(':');
    const std::string kind = location.substr(0, colon);
    const std::string path = colon == std::string::npos ? location : location.substr(colon + 1);
    if (!path.ends_with(".xcodeproj")) continue;
    if (kind == "absolute") return fs::path(path);
    return (workspace.parent_path() / path).lexically_normal();
  }
  return {};
}

Container containerOf(const Context& context, const Arguments& args) {
  if (args.project && args.workspace) xcodebuildError("The -project and -workspace options cannot be used together.", kXcodebuildUsage);
  if (!args.project && !args.workspace) {
    xcodebuildError("The directory " + context.cwd.string() + " does not contain an Xcode project, workspace or package.",
                    kXcodebuildNoInput);
  }
  Container container;
  container.workspace = args.workspace.has_value();
  fs::path given = container.workspace ? *args.workspace : *args.project;
  container.path = (given.is_absolute() ? given : context.cwd / given).lexically_normal();
  if (container.path.filename().empty()) container.path = container.path.parent_path();  // a trailing slash
  std::error_code error;
  if (!fs::exists(container.path, error)) xcodebuildError("'" + given.string() + "' does not exist.", kXcodebuildNoInput);
  if (!container.workspace) {
    container.projectFile = container.path;
  } else if (container.path.parent_path().extension() == ".xcodeproj") {
    container.projectFile = container.path.parent_path();  // the workspace inside a project bundle
  } else {
    container.projectFile = workspaceProject(container.path);
  }
  return container;
}

// A workspace's project named by the scenario wins over the workspace's first FileRef.
void applyScenarioProject(Container& container, const Scenario& scenario) {
  if (scenario.project && container.workspace) container.projectFile = (scenario.folder() / *scenario.project).lexically_normal();
}

void nameContainer(Container& container) {
  const bool inner = container.workspace && container.projectFile == container.path.parent_path();
  container.name = inner ? container.projectFile.stem().string() : container.path.stem().string();
  container.identity = inner ? container.projectFile : container.path;
}

std::string platformFor(const Context& context, const Arguments& args) {
  if (args.sdk) {
    if (args.sdk->starts_with("iphonesimulator")) return "iphonesimulator";
    if (args.sdk->starts_with("macosx")) return "macosx";
    return "iphoneos";
  }
  if (!args.destination) return "iphoneos";  // the target's own SDK, as xcodebuild does without a destination
  std::string platform = "iphoneos";
  std::stringstream parts(*args.destination);
  std::string part;
  while (std::getline(parts, part, ',')) {
    auto equals = part.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = part.substr(0, equals);
    const std::string value = part.substr(equals + 1);
    if (key == "platform" || key == "generic/platform") {
      if (value == "iOS Simulator") platform = "iphonesimulator";
      else if (value == "macOS") platform = "macosx";
      else platform = "iphoneos";
    } else if (key == "id") {
      platform = World::load(context).device(value) ? "iphonesimulator" : "iphoneos";
    }
  }
  return platform;
}

BuildPlan planOf(const Context& context, const Arguments& args, std::string action) {
  BuildPlan plan;
  plan.context = &context;
  plan.container = containerOf(context, args);
  nameContainer(plan.container);
  plan.scenario = loadScenario(context, plan.container.path, plan.container.name);
  applyScenarioProject(plan.container, plan.scenario);
  plan.action = std::move(action);
  plan.scheme = args.scheme.value_or("");
  plan.configuration = args.configuration.value_or(plan.action == "archive" ? "Release" : "Debug");
  plan.platform = plan.action == "archive" && !args.destination ? "iphoneos" : platformFor(context, args);
  for (const auto& [key, value] : args.settings) plan.scenario.buildSettings[key] = value;
  return plan;
}

void checkScheme(const BuildPlan& plan, bool needed) {
  const char* kind = plan.container.workspace ? "workspace" : "project";
  if (plan.scheme.empty()) {
    if (needed && plan.container.workspace) {
      xcodebuildError("If you specify a workspace then you must also specify a scheme. Use -list to see the schemes in this workspace.",
                      kXcodebuildUsage);
    }
    return;
  }
  for (const auto& scheme : plan.scenario.schemes) {
    if (scheme == plan.scheme) return;
  }
  xcodebuildError(std::string("The ") + kind + " named \"" + plan.container.name + "\" does not contain a scheme named \"" +
                      plan.scheme + "\". The \"-list\" option can be used to find the names of the schemes in the " + kind + ".",
                  kXcodebuildFailed);
}

int listing(const BuildPlan& plan) {
  if (!replay(plan.scenario.list)) return 0;
  if (plan.scenario.list.exitStatus != 0) return plan.scenario.list.exitStatus;
  nlohmann::ordered_json object;
  if (plan.container.workspace) {
    object["name"] = plan.container.name;
    object["schemes"] = plan.scenario.schemes;
    writeOut(appleJson({{"workspace", object}}));
  } else {
    std::vector<std::string> targets;
    for (const auto& target : plan.scenario.targets) targets.push_back(target.name);
    object["configurations"] = plan.scenario.configurations;
    object["name"] = plan.container.name;
    object["schemes"] = plan.scenario.schemes;
    object["targets"] = targets;
    writeOut(appleJson({{"project", object}}));
  }
  return 0;
}

int showBuildSettings(const BuildPlan& plan, const Arguments& args) {
  if (!args.json) throw ToolError("fake-xcode: xcodebuild -showBuildSettings is answered only with -json", kUsage);
  checkScheme(plan, true);
  if (!replay(plan.scenario.showBuildSettings)) return 0;
  if (plan.scenario.showBuildSettings.exitStatus != 0) return plan.scenario.showBuildSettings.exitStatus;
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const auto& target : plan.scenario.targets) {
    nlohmann::ordered_json entry;
    entry["action"] = plan.action;
    entry["buildSettings"] = buildSettings(plan, target);
    entry["target"] = target.name;
    entries.push_back(entry);
  }
  writeOut(appleJson(entries));
  return 0;
}

std::string defaultArchivePath(const BuildPlan& plan) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16], time[32];
  std::strftime(day, sizeof day, "%Y-%m-%d", &local);
  std::strftime(time, sizeof time, "%Y-%m-%d %H.%M.%S", &local);
  const std::string name = plan.scheme.empty() ? plan.container.name : plan.scheme;
  return (plan.context->config.home / "Library/Developer/Xcode/Archives" / day / (name + " " + time + ".xcarchive")).string();
}

// One action: replay its step and, when it succeeds, leave what the real action leaves.
int perform(const Context& context, const Arguments& args, const std::string& action) {
  BuildPlan plan = planOf(context, args, action);
  if (action == "build" || action == "archive") checkScheme(plan, true);
  const Step& step = action == "clean" ? plan.scenario.clean
                     : action == "archive" ? plan.scenario.archive
                     : action == "resolve" ? plan.scenario.resolve
                                           : plan.scenario.build;
  if (!replay(step)) return 0;
  if (step.exitStatus != 0) return step.exitStatus;
  if (action == "clean") {
    cleanProducts(plan);
  } else {
    touchDerivedData(plan);
    if (action == "build") writeBuildProducts(plan);
    if (action == "archive") writeArchive(plan, args.archivePath.value_or(defaultArchivePath(plan)));
  }
  return 0;
}

}  // namespace

int runXcodebuild(const Context& context, const std::vector<std::string>& rawArgs) {
  const Arguments args = parse(rawArgs);
  if (args.version) {
    writeOut("Xcode " + context.config.xcodeVersion + "\nBuild version " + context.config.xcodeBuild + "\n");
    return 0;
  }
  if (args.list) return listing(planOf(context, args, "build"));
  if (args.showBuildSettings) return showBuildSettings(planOf(context, args, "build"), args);

  std::vector<std::string> actions = args.actions;
  if (args.resolve) actions.insert(actions.begin(), "resolve");
  if (actions.empty()) actions.push_back("build");  // xcodebuild's default action
  for (const auto& action : actions) {
    if (action != "build" && action != "clean" && action != "archive" && action != "resolve") {
      throw ToolError("fake-xcode: xcodebuild " + action + " is not answered by the stand-in", kUsage);
    }
  }
  ProcessRegistration registration(context, "xcodebuild");
  for (const auto& action : actions) {
    int status = perform(context, args, action);
    if (status != 0 || Signals::stopRequested()) return status;
  }
  return 0;
}

}  // namespace fakexcode
