#include "Output.h"
#include "Processes.h"
#include "Products.h"
#include "Scenario.h"
#include "Signals.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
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
constexpr int kXcodebuildDestination = 70;
constexpr const char* kObjcWarnings =
    "objc[82434]: Class AMSupportURLConnectionDelegate is implemented in both /usr/lib/libauthinstall.dylib "
    "(0x212da2b90) and /Library/Apple/System/Library/PrivateFrameworks/MobileDevice.framework/Versions/A/MobileDevice "
    "(0x1046dc2c8). One of the two will be used. Which one is undefined.\n"
    "objc[82434]: Class AMSupportURLSession is implemented in both /usr/lib/libauthinstall.dylib (0x212da2be0) and "
    "/Library/Apple/System/Library/PrivateFrameworks/MobileDevice.framework/Versions/A/MobileDevice (0x1046dc318). One "
    "of the two will be used. Which one is undefined.\n";
constexpr const char* kMacIdentifier = "00006000-0010000000000001";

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

// A specifier's KEY=VALUE parts, in order.
std::vector<std::pair<std::string, std::string>> specifierParts(const std::string& specifier) {
  std::vector<std::pair<std::string, std::string>> parts;
  std::stringstream text(specifier);
  for (std::string part; std::getline(text, part, ',');) {
    if (auto equals = part.find('='); equals != std::string::npos) parts.emplace_back(part.substr(0, equals), part.substr(equals + 1));
  }
  return parts;
}

std::string platformFor(const Context& context, const Arguments& args, const Scenario& scenario) {
  if (args.sdk) {
    if (args.sdk->starts_with("iphonesimulator")) return "iphonesimulator";
    if (args.sdk->starts_with("macosx")) return "macosx";
    return "iphoneos";
  }
  // Without a destination, the first it lists (availableDestinations), as a build takes: the Mac when the project
  // has a Mac target, a Mac Catalyst one included.
  if (!args.destination) return scenario.supportsMac ? "macosx" : "iphoneos";
  std::string platform = "iphoneos";
  for (const auto& [key, value] : specifierParts(*args.destination)) {
    if (key == "platform" || key == "generic/platform") {
      if (value == "iOS Simulator") platform = "iphonesimulator";
      else if (value == "macOS") platform = "macosx";
      else platform = "iphoneos";
    } else if (key == "id") {
      platform = value == kMacIdentifier ? "macosx" : World::load(context).device(value) ? "iphonesimulator" : "iphoneos";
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
  plan.platform = platformFor(context, args, plan.scenario);
  for (const auto& [key, value] : args.settings) plan.scenario.buildSettings[key] = value;
  return plan;
}

struct Destination {
  std::string line;       // as xcodebuild lists it
  std::string specifier;  // a -destination value that names it
};

// The destinations a scheme of the stand-in's world can run on, in xcodebuild's listing shape and order: this Mac
// when the project has a Mac target, connected devices, the generic ones, and available iOS simulators; the iOS
// ones only when the project has an iOS target. A Mac Catalyst app's Mac destinations carry its variant.
std::vector<Destination> availableDestinations(const BuildPlan& plan, const World& world) {
  std::vector<Destination> destinations;
  const bool iOS = plan.scenario.supportsIOS;
  const std::string variant = plan.scenario.macCatalyst ? "variant:Mac Catalyst, " : "";
  if (plan.scenario.supportsMac) {
    destinations.push_back({"{ platform:macOS, arch:arm64, " + variant + "id:" + std::string(kMacIdentifier) + ", name:My Mac }",
                            "id=" + std::string(kMacIdentifier)});
  }
  for (const auto& device : world.physicalDevices) {
    if (!iOS || !device.connected || device.platform != "iOS") continue;
    destinations.push_back({"{ platform:iOS, arch:arm64, id:" + device.identifier + ", name:" + device.name + " }",
                            "id=" + device.identifier});
  }
  if (iOS) {
    destinations.push_back({"{ platform:iOS, id:dvtdevice-DVTiPhonePlaceholder-iphoneos:placeholder, name:Any iOS Device }",
                            "generic/platform=iOS"});
    destinations.push_back({"{ platform:iOS Simulator, id:dvtdevice-DVTiOSDeviceSimulatorPlaceholder-iphonesimulator:"
                            "placeholder, name:Any iOS Simulator Device }",
                            "generic/platform=iOS Simulator"});
  }
  if (plan.scenario.supportsMac) {
    destinations.push_back({"{ platform:macOS, " + variant + "name:Any Mac }",
                            plan.scenario.macCatalyst ? "generic/platform=macOS,variant=Mac Catalyst" : "generic/platform=macOS"});
  }
  for (const auto& device : world.devices) {
    const Runtime* runtime = world.runtime(device.runtime);
    if (!iOS || !device.isAvailable || !runtime || !runtime->isAvailable || runtime->platform != "iOS") continue;
    destinations.push_back({"{ platform:iOS Simulator, arch:arm64, id:" + device.udid + ", OS:" + runtime->version +
                                ", name:" + device.name + " }",
                            "id=" + device.udid});
  }
  return destinations;
}

bool destinationExists(const BuildPlan& plan, const World& world, const std::string& specifier) {
  const auto parts = specifierParts(specifier);
  std::string variant;
  for (const auto& [key, value] : parts)
    if (key == "variant") variant = value;
  for (const auto& [key, value] : parts) {
    const bool platformKey = key == "platform" || key == "generic/platform";
    if (platformKey && (value == "iOS" || value == "iOS Simulator") && !plan.scenario.supportsIOS) return false;
    if (platformKey && value == "macOS") {
      if (!plan.scenario.supportsMac) return false;
      if (variant == "Mac Catalyst" && !plan.scenario.macCatalyst) return false;  // a Mac app has no such variant
      // A Catalyst app's Mac destinations all carry the variant: the named platform finds one, the generic one
      // only with the variant.
      if (plan.scenario.macCatalyst && variant.empty() && key == "generic/platform") return false;
    }
    if (key != "id") continue;
    if (value == kMacIdentifier) return plan.scenario.supportsMac;
    if (!plan.scenario.supportsIOS) return false;  // every other id is an iOS device or simulator
    bool found = false;
    for (const auto& device : world.physicalDevices)
      found = found || (device.identifier == value && device.connected && device.platform == "iOS");
    if (const Device* simulator = world.device(value)) {
      const Runtime* runtime = world.runtime(simulator->runtime);
      found = simulator->isAvailable && runtime && runtime->isAvailable && runtime->platform == "iOS";
    }
    if (!found) return false;
  }
  return true;
}

// A destination that names nothing this scheme can run on fails before any work, with no JSON. Imitates
// tests/fixtures/show-build-settings/sweetpad.showBuildSettings-FAILED-no-destination.txt (the "Writing error
// result bundle" line, the tab-indented specifier and the available destinations); a build or archive prints the
// same without "Could not configure request to show build settings: ", and xcodebuild exits 70 for both.
void checkDestination(const BuildPlan& plan, const Arguments& args, bool showingSettings) {
  if (!args.destination) return;
  const World world = World::load(*plan.context);
  if (destinationExists(plan, world, *args.destination)) return;
  // As xcodebuild echoes it: KEY:VALUE, a generic platform as "generic:1, platform:".
  std::string specifier;
  for (const auto& [key, value] : specifierParts(*args.destination)) {
    const std::string part = key == "generic/platform" ? "generic:1, platform:" + value : key + ":" + value;
    specifier += (specifier.empty() ? "" : ", ") + part;
  }
  std::string message = std::string(showingSettings ? "Could not configure request to show build settings: " : "") +
                        "Unable to find a destination matching the provided destination specifier:\n\t\t{ " + specifier +
                        " }\n\n\tAvailable destinations for the \"" + plan.scheme + "\" scheme:";
  for (const auto& destination : availableDestinations(plan, world)) message += "\n\t\t" + destination.line;
  writeErr(logPrefix("xcodebuild") + "Writing error result bundle to /var/folders/wq/kkdk740d68qcqvttr995x13w0000gq/T/ResultBundle_" +
           std::to_string(::getpid()) + ".xcresult\n");
  xcodebuildError(message, kXcodebuildDestination);
}

// Without -destination a build or archive takes the first destination the scheme can run on, after a warning that
// lists them all: the Mac when the project has a Mac target.
std::string firstDestination(const BuildPlan& plan) {
  const auto destinations = availableDestinations(plan, World::load(*plan.context));
  std::string warning = "--- xcodebuild: WARNING: Using the first of multiple matching destinations:\n";
  for (const auto& destination : destinations) warning += destination.line + "\n";
  writeErr(warning);
  return destinations.front().specifier;
}

// Every action on a workspace names a scheme; a scheme named, even an empty name, must be one of the container's.
void checkScheme(const BuildPlan& plan, const Arguments& args) {
  const char* kind = plan.container.workspace ? "workspace" : "project";
  if (!args.scheme) {
    if (plan.container.workspace) {
      xcodebuildError("If you specify a workspace then you must also specify a scheme. Use -list to see the schemes in this workspace.",
                      kXcodebuildUsage);
    }
    return;
  }
  if (plan.scenario.scheme(plan.scheme)) return;
  xcodebuildError(std::string("The ") + kind + " named \"" + plan.container.name + "\" does not contain a scheme named \"" +
                      plan.scheme + "\". The \"-list\" option can be used to find the names of the schemes in the " + kind + ".",
                  kXcodebuildFailed);
}

std::vector<std::string> schemeNames(const Scenario& scenario) {
  std::vector<std::string> names;
  for (const auto& scheme : scenario.schemes) names.push_back(scheme.name);
  return names;
}

int listing(const BuildPlan& plan) {
  if (!replay(plan.scenario.list)) return 0;
  if (plan.scenario.list.exitStatus != 0) return plan.scenario.list.exitStatus;
  nlohmann::ordered_json object;
  if (plan.container.workspace) {
    object["name"] = plan.container.name;
    object["schemes"] = schemeNames(plan.scenario);
    writeOut(appleJson({{"workspace", object}}));
  } else {
    std::vector<std::string> targets;
    for (const auto& target : plan.scenario.targets) targets.push_back(target.name);
    object["configurations"] = plan.scenario.configurations;
    object["name"] = plan.container.name;
    object["schemes"] = schemeNames(plan.scenario);
    object["targets"] = targets;
    writeOut(appleJson({{"project", object}}));
  }
  writeOut(joinedLines(plan.scenario.list.linesAfter));
  return 0;
}

int showBuildSettings(const BuildPlan& plan, const Arguments& args) {
  if (!args.json) throw ToolError("fake-xcode: xcodebuild -showBuildSettings is answered only with -json", kUsage);
  checkScheme(plan, args);
  checkDestination(plan, args, true);
  if (!replay(plan.scenario.showBuildSettings)) return 0;
  if (plan.scenario.showBuildSettings.exitStatus != 0) return plan.scenario.showBuildSettings.exitStatus;
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  // A workspace scheme lists its targets in build order, a library before the app that links it, as in
  // tests/fixtures/show-build-settings/sweetpad.tuist-static-libraries.6-targets.Debug.iOS-Simulator.json.
  for (const auto& target : plan.scenario.targetsOf(plan.scheme)) {
    nlohmann::ordered_json entry;
    entry["action"] = plan.action;
    entry["buildSettings"] = buildSettings(plan, target);
    entry["target"] = target.name;
    entries.push_back(entry);
  }
  writeOut(appleJson(entries));
  writeOut(joinedLines(plan.scenario.showBuildSettings.linesAfter));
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
    // Some installations print framework warnings first: the "noisy" scenario imitates
    // tests/fixtures/version-output/go-xcode.xcodebuild-version.xcode13.2.1-objc-warnings-first.txt.
    if (context.config.scenario == "noisy") writeOut(kObjcWarnings);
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
  // Scheme and destination are checked before any action runs, so `clean build` to a missing simulator cleans
  // nothing. Resolving and cleaning a workspace need a scheme as building does.
  const auto any = [&](std::initializer_list<const char*> names) {
    return std::any_of(actions.begin(), actions.end(), [&](const std::string& action) {
      return std::find(names.begin(), names.end(), action) != names.end();
    });
  };
  Arguments effective = args;
  const BuildPlan plan = planOf(context, args, "build");
  checkScheme(plan, args);
  if (any({"build", "archive"})) {
    checkDestination(plan, args, false);
    if (!args.destination) effective.destination = firstDestination(plan);
  }
  ProcessRegistration registration(context, "xcodebuild");
  for (const auto& action : actions) {
    int status = perform(context, effective, action);
    if (status != 0 || Signals::stopRequested()) return status;
  }
  return 0;
}

}  // namespace fakexcode
