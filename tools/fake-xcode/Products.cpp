#include "Products.h"

#include "Defaults.h"
#include "Plist.h"
#include "StateFile.h"
#include "ToolError.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSdkVersion = "18.5";
constexpr const char* kMacSdkVersion = "15.5";

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& file, std::string_view content, fs::perms permissions = fs::perms::none) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw ToolError("cannot write " + file.string(), kBadState);
  if (permissions != fs::perms::none) fs::permissions(file, permissions, fs::perm_options::add, error);
}

// 28 lower-case letters, like the suffix of Xcode's DerivedData folders.
std::string pathHash(const std::string& text) {
  std::string letters;
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  for (int i = 0; i < 28; ++i) {
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ULL;
    hash ^= hash >> 32;
    letters += static_cast<char>('a' + hash % 26);
  }
  return letters;
}

// Xcode's name for a project in DerivedData: each run of white space becomes one "_" ("My App" -> "My_App").
std::string derivedDataStem(const std::string& name) {
  std::string stem;
  bool inWhiteSpace = false;
  for (char c : name) {
    const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    if (!white) stem += c;
    else if (!inWhiteSpace) stem += '_';
    inWhiteSpace = white;
  }
  return stem;
}

bool isMac(const BuildPlan& plan) { return plan.platform == "macosx"; }

// "-iphonesimulator", "-maccatalyst", or nothing for a Mac app.
std::string effectivePlatformName(const BuildPlan& plan) {
  if (plan.macCatalyst()) return "-maccatalyst";
  return isMac(plan) ? "" : "-" + plan.platform;
}

// Debug-iphonesimulator, Debug-maccatalyst, Debug for a Mac app.
std::string platformFolder(const BuildPlan& plan) { return plan.configuration + effectivePlatformName(plan); }

std::string wrapperExtension(const Target& target) {
  if (target.type == "appex") return "appex";
  if (target.type == "framework") return "framework";
  if (target.type == "xctest") return "xctest";
  return "app";
}

// libA.a for a static library (no wrapper), A.app, A.appex, ... for bundles.
std::string productName(const Target& target) {
  return target.type == "library" ? "lib" + target.name + ".a" : target.name + "." + wrapperExtension(target);
}

std::string productType(const Target& target) {
  if (target.type == "library") return "com.apple.product-type.library.static";
  if (target.type == "appex") return "com.apple.product-type.app-extension";
  if (target.type == "framework") return "com.apple.product-type.framework";
  if (target.type == "xctest") return "com.apple.product-type.bundle.unit-test";
  return "com.apple.product-type.application";
}

std::string packageType(const Target& target) {
  if (target.type == "appex") return "XPC!";
  if (target.type == "framework") return "FMWK";
  if (target.type == "xctest") return "BNDL";
  return "APPL";
}

std::string sdkName(const BuildPlan& plan) {
  if (plan.platform == "macosx") return std::string("macosx") + kMacSdkVersion;
  return plan.platform + kSdkVersion;
}

std::string sdkRoot(const BuildPlan& plan) {
  const std::string& developer = plan.context->config.developerDir;
  if (plan.platform == "macosx") return developer + "/Platforms/MacOSX.platform/Developer/SDKs/MacOSX" + kMacSdkVersion + ".sdk";
  if (plan.platform == "iphonesimulator") {
    return developer + "/Platforms/iPhoneSimulator.platform/Developer/SDKs/iPhoneSimulator" + kSdkVersion + ".sdk";
  }
  return developer + "/Platforms/iPhoneOS.platform/Developer/SDKs/iPhoneOS" + kSdkVersion + ".sdk";
}

// What the target builds for, whatever the destination: an iOS app (with Mac Catalyst too) for the device and the
// simulator, a Mac app for the Mac, a multiplatform app for both, in the order of Xcode's template.
std::string supportedPlatforms(const Scenario& scenario) {
  std::string platforms = scenario.supportsIOS || scenario.macCatalyst ? "iphoneos iphonesimulator" : "";
  if (scenario.supportsMac && !scenario.macCatalyst) platforms += platforms.empty() ? "macosx" : " macosx";
  return platforms;
}

std::string supportedPlatform(const BuildPlan& plan) {
  if (plan.platform == "macosx") return "MacOSX";
  if (plan.platform == "iphonesimulator") return "iPhoneSimulator";
  return "iPhoneOS";
}

// The first literal `KEY = value;` line of project.pbxproj, so versions rewritten in the project file show up in
// the resolved settings. A reference such as $(FLUTTER_BUILD_NAME) counts as no value.
std::optional<std::string> projectFileSetting(const fs::path& projectFile, const std::string& key) {
  if (projectFile.empty()) return std::nullopt;
  std::istringstream lines(readFile(projectFile / "project.pbxproj"));
  std::string line;
  const std::string prefix = key + " = ";
  while (std::getline(lines, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    auto semicolon = value.rfind(';');
    if (semicolon == std::string::npos) continue;
    value.resize(semicolon);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string unquoted;
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        unquoted += value[i];
      }
      value = unquoted;
    }
    if (value.empty() || value.starts_with("$(") || value.starts_with("${")) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

void mergeSettings(nlohmann::json& settings, const nlohmann::json& extra, const std::string& where) {
  for (const auto& [key, value] : extra.items()) {
    if (!value.is_string()) throw ToolError(where + ": build setting " + key + " must be a string", kBadState);
    settings[key] = value;
  }
}

std::string setting(const nlohmann::json& settings, const char* key) {
  return settings.contains(key) ? settings[key].get<std::string>() : std::string();
}

// $(NAME), ${NAME} and $(NAME:modifier) replaced by the setting's value; unknown names by nothing, as Xcode does.
std::string expand(const std::string& text, const nlohmann::json& settings) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && (text[i + 1] == '(' || text[i + 1] == '{')) {
      const char close = text[i + 1] == '(' ? ')' : '}';
      auto end = text.find(close, i + 2);
      if (end != std::string::npos) {
        std::string name = text.substr(i + 2, end - i - 2);
        name = name.substr(0, name.find(':'));
        out += setting(settings, name.c_str());
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void expandAll(PlistValue& value, const nlohmann::json& settings) {
  if (value.kind == PlistValue::Kind::String) value.text = expand(value.text, settings);
  for (auto& item : value.items) expandAll(item, settings);
  for (auto& entry : value.entries) expandAll(entry.value, settings);
}

fs::path resolvedInSource(const BuildPlan& plan, const std::string& path) {
  if (path.empty()) return {};
  fs::path file(path);
  return file.is_absolute() ? file : plan.sourceRoot() / file;
}

// The built Info.plist: the target's INFOPLIST_FILE with settings expanded, the keys Xcode always adds, then the
// scenario's extra keys.
PlistValue infoPlist(const BuildPlan& plan, const Target& target, const nlohmann::json& settings) {
  PlistValue info = PlistValue::dictionary();
  const fs::path source = resolvedInSource(plan, setting(settings, "INFOPLIST_FILE"));
  if (!source.empty()) {
    std::string error;
    if (auto parsed = parseXmlPlist(readFile(source), error); parsed && parsed->kind == PlistValue::Kind::Dictionary) {
      info = *parsed;
      expandAll(info, settings);
    }
  }
  auto fill = [&](const char* key, PlistValue value) {
    if (!info.find(key)) info.set(key, std::move(value));
  };
  fill("CFBundleDevelopmentRegion", PlistValue::string("en"));
  fill("CFBundleExecutable", PlistValue::string(setting(settings, "EXECUTABLE_NAME")));
  fill("CFBundleIdentifier", PlistValue::string(setting(settings, "PRODUCT_BUNDLE_IDENTIFIER")));
  fill("CFBundleInfoDictionaryVersion", PlistValue::string("6.0"));
  fill("CFBundleName", PlistValue::string(setting(settings, "PRODUCT_NAME")));
  fill("CFBundlePackageType", PlistValue::string(packageType(target)));
  if (settings.contains("MARKETING_VERSION")) fill("CFBundleShortVersionString", PlistValue::string(setting(settings, "MARKETING_VERSION")));
  if (settings.contains("CURRENT_PROJECT_VERSION")) fill("CFBundleVersion", PlistValue::string(setting(settings, "CURRENT_PROJECT_VERSION")));
  PlistValue platforms = PlistValue::array();
  platforms.items.push_back(PlistValue::string(supportedPlatform(plan)));
  fill("CFBundleSupportedPlatforms", platforms);
  fill("DTPlatformName", PlistValue::string(plan.platform));
  fill("DTSDKName", PlistValue::string(setting(settings, "SDK_NAME")));
  if (isMac(plan)) {
    fill("LSMinimumSystemVersion", PlistValue::string("14.0"));
  } else {
    fill("MinimumOSVersion", PlistValue::string("17.0"));
  }
  if (target.type == "appex" && !target.extensionPoint.empty() && !info.find("NSExtension")) {
    PlistValue extension = PlistValue::dictionary();
    extension.set("NSExtensionPointIdentifier", PlistValue::string(target.extensionPoint));
    info.set("NSExtension", extension);
  }
  for (auto& entry : plistFromJson(target.info).entries) info.set(entry.key, entry.value);
  return info;
}

// One bundle: Info.plist and a stand-in executable, in the flat iOS layout or the Mac's Contents/ layout.
void writeBundle(const BuildPlan& plan, const Target& target, const fs::path& bundle) {
  const nlohmann::json settings = buildSettings(plan, target);
  const bool macApp = isMac(plan) && target.type == "app";
  const fs::path contents = macApp ? bundle / "Contents" : bundle;
  const std::string executable = setting(settings, "EXECUTABLE_NAME");
  std::error_code error;
  fs::remove_all(bundle, error);
  writeFile(contents / "Info.plist", xmlPlist(infoPlist(plan, target, settings)));
  if (target.type != "xctest") {
    writeFile((macApp ? contents / "MacOS" : contents) / executable,
              "#!/bin/sh\n# stand-in executable of " + target.name + "\n", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  }
}

void writeApp(const BuildPlan& plan, const Target& app, const fs::path& bundle) {
  writeBundle(plan, app, bundle);
  if (!app.app.is_null()) writeFile(bundle / "FakeApp.json", app.app.dump());
  const fs::path plugIns = isMac(plan) ? bundle / "Contents/PlugIns" : bundle / "PlugIns";
  for (const auto& target : plan.scenario.targets) {
    if (target.type == "appex") writeBundle(plan, target, plugIns / (target.name + ".appex"));
  }
}

// The processed entitlements Xcode signs the app with: the project's CODE_SIGN_ENTITLEMENTS file, or none.
void writeEntitlements(const BuildPlan& plan, const Target& app) {
  const nlohmann::json settings = buildSettings(plan, app);
  const fs::path source = resolvedInSource(plan, setting(settings, "CODE_SIGN_ENTITLEMENTS"));
  std::string content = source.empty() ? std::string() : readFile(source);
  if (content.empty()) content = xmlPlist(PlistValue::dictionary());
  const std::string name = setting(settings, "FULL_PRODUCT_NAME") + (plan.platform == "iphonesimulator" ? "-Simulated.xcent" : ".xcent");
  writeFile(fs::path(setting(settings, "TARGET_TEMP_DIR")) / name, content);
}

std::optional<Target> appTarget(const BuildPlan& plan) {
  for (const auto& target : plan.scenario.targetsOf(plan.scheme)) {
    if (target.type == "app") return target;
  }
  return std::nullopt;
}

std::string isoDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

fs::path BuildPlan::derivedDataRoot() const {
  const auto custom = readDefault(*context, "com.apple.dt.Xcode", "IDECustomDerivedDataLocation");
  if (!custom || custom->empty()) return context->derivedData();
  const fs::path location(*custom);
  return location.is_absolute() ? location : (container.identity.parent_path() / location).lexically_normal();
}

fs::path BuildPlan::derivedDataFolder() const {
  return derivedDataRoot() / (derivedDataStem(container.name) + "-" + pathHash(container.identity.string()));
}

fs::path BuildPlan::productsFolder() const { return derivedDataFolder() / "Build/Products" / platformFolder(*this); }

fs::path BuildPlan::sourceRoot() const {
  return container.projectFile.empty() ? container.path.parent_path() : container.projectFile.parent_path();
}

nlohmann::json buildSettings(const BuildPlan& plan, const Target& target) {
  const fs::path dd = plan.derivedDataFolder();
  const fs::path products = plan.productsFolder();
  const std::string extension = wrapperExtension(target);
  const std::string full = productName(target);
  const bool library = target.type == "library";
  const bool macApp = isMac(plan) && target.type == "app";
  const std::string contents = macApp ? full + "/Contents" : full;
  const std::string projectName = plan.container.projectFile.empty() ? plan.container.name : plan.container.projectFile.stem().string();

  nlohmann::json s = nlohmann::json::object();
  s["ACTION"] = plan.action;
  s["ARCHS"] = "arm64";
  s["BUILD_DIR"] = (dd / "Build/Products").string();
  s["BUILD_ROOT"] = (dd / "Build/Products").string();
  s["BUILT_PRODUCTS_DIR"] = products.string();
  s["CONFIGURATION"] = plan.configuration;
  s["CONFIGURATION_BUILD_DIR"] = products.string();
  if (!library) s["CONTENTS_FOLDER_PATH"] = contents;
  s["DEVELOPER_DIR"] = plan.context->config.developerDir;
  s["EFFECTIVE_PLATFORM_NAME"] = effectivePlatformName(plan);
  // A static library has no bundle: its executable is the archive itself.
  s["EXECUTABLE_NAME"] = library ? full : target.name;
  s["EXECUTABLE_PATH"] = library ? full : macApp ? contents + "/MacOS/" + target.name : full + "/" + target.name;
  s["FULL_PRODUCT_NAME"] = full;
  if (!library) s["INFOPLIST_PATH"] = contents + "/Info.plist";
  s["IS_MACCATALYST"] = plan.macCatalyst() ? "YES" : "NO";
  s["OBJROOT"] = (dd / "Build/Intermediates.noindex").string();
  s["PLATFORM_NAME"] = plan.platform;
  if (!target.bundleIdentifier.empty()) s["PRODUCT_BUNDLE_IDENTIFIER"] = target.bundleIdentifier;
  s["PRODUCT_NAME"] = target.name;
  s["PRODUCT_TYPE"] = productType(target);
  s["PROJECT"] = projectName;
  s["PROJECT_DIR"] = plan.sourceRoot().string();
  if (!plan.container.projectFile.empty()) s["PROJECT_FILE_PATH"] = plan.container.projectFile.string();
  s["PROJECT_NAME"] = projectName;
  s["SDKROOT"] = sdkRoot(plan);
  s["SDK_NAME"] = sdkName(plan);
  s["SRCROOT"] = plan.sourceRoot().string();
  s["SUPPORTED_PLATFORMS"] = supportedPlatforms(plan.scenario);
  s["SUPPORTS_MACCATALYST"] = plan.scenario.macCatalyst ? "YES" : "NO";
  s["SYMROOT"] = (dd / "Build/Products").string();
  s["TARGET_BUILD_DIR"] = products.string();
  s["TARGET_NAME"] = target.name;
  s["TARGET_TEMP_DIR"] = (dd / "Build/Intermediates.noindex" / (projectName + ".build") / platformFolder(plan) / (target.name + ".build")).string();
  if (!library) {
    s["WRAPPER_EXTENSION"] = extension;
    s["WRAPPER_NAME"] = full;
  }
  for (const char* key : {"MARKETING_VERSION", "CURRENT_PROJECT_VERSION"}) {
    if (!plan.scenario.versionsFromProjectFile) break;
    if (auto value = projectFileSetting(plan.container.projectFile, key)) s[key] = *value;
  }
  mergeSettings(s, plan.scenario.buildSettings, plan.scenario.file.string());
  mergeSettings(s, target.buildSettings, plan.scenario.file.string());
  return s;
}

void writeBuildProducts(const BuildPlan& plan) {
  const fs::path products = plan.productsFolder();
  for (const auto& target : plan.scenario.targetsOf(plan.scheme)) {
    const std::string full = productName(target);
    if (target.type == "library") {
      writeFile(products / full, "!<arch>\n");  // an empty static archive
    } else if (target.type == "app") {
      writeApp(plan, target, products / full);
      writeEntitlements(plan, target);
    } else if (target.type == "appex" || target.type == "framework") {
      writeBundle(plan, target, products / full);
    }
  }
}

void writeArchive(const BuildPlan& plan, fs::path archivePath) {
  if (archivePath.extension() != ".xcarchive") archivePath += ".xcarchive";
  std::error_code error;
  fs::remove_all(archivePath, error);
  fs::create_directories(archivePath / "Products/Applications", error);
  fs::create_directories(archivePath / "dSYMs", error);

  PlistValue info = PlistValue::dictionary();
  if (const auto app = appTarget(plan)) {
    const nlohmann::json settings = buildSettings(plan, *app);
    const std::string full = setting(settings, "FULL_PRODUCT_NAME");
    writeApp(plan, *app, archivePath / "Products/Applications" / full);
    PlistValue dsym = PlistValue::dictionary();
    dsym.set("CFBundleIdentifier", PlistValue::string("com.apple.xcode.dsym." + setting(settings, "PRODUCT_BUNDLE_IDENTIFIER")));
    dsym.set("CFBundlePackageType", PlistValue::string("dSYM"));
    writeFile(archivePath / "dSYMs" / (full + ".dSYM") / "Contents/Info.plist", xmlPlist(dsym));

    PlistValue properties = PlistValue::dictionary();
    properties.set("ApplicationPath", PlistValue::string("Applications/" + full));
    PlistValue architectures = PlistValue::array();
    architectures.items.push_back(PlistValue::string("arm64"));
    properties.set("Architectures", architectures);
    properties.set("CFBundleIdentifier", PlistValue::string(setting(settings, "PRODUCT_BUNDLE_IDENTIFIER")));
    properties.set("CFBundleShortVersionString", PlistValue::string(setting(settings, "MARKETING_VERSION")));
    properties.set("CFBundleVersion", PlistValue::string(setting(settings, "CURRENT_PROJECT_VERSION")));
    properties.set("SigningIdentity", PlistValue::string("Apple Development"));
    info.set("ApplicationProperties", properties);
  }
  PlistValue version;
  version.kind = PlistValue::Kind::Integer;
  version.text = "2";
  info.set("ArchiveVersion", version);
  PlistValue date;
  date.kind = PlistValue::Kind::Date;
  date.text = isoDateNow();
  info.set("CreationDate", date);
  info.set("Name", PlistValue::string(plan.scheme.empty() ? plan.container.name : plan.scheme));
  info.set("SchemeName", PlistValue::string(plan.scheme.empty() ? plan.container.name : plan.scheme));
  writeFile(archivePath / "Info.plist", xmlPlist(info));
}

void touchDerivedData(const BuildPlan& plan) {
  const fs::path folder = plan.derivedDataFolder();
  PlistValue info = PlistValue::dictionary();
  PlistValue date;
  date.kind = PlistValue::Kind::Date;
  date.text = isoDateNow();
  info.set("LastAccessedDate", date);
  info.set("WorkspacePath", PlistValue::string(plan.container.identity.string()));
  writeFile(folder / "info.plist", xmlPlist(info));

  const fs::path workspace =
      plan.container.workspace ? plan.container.path : plan.container.path / "project.xcworkspace";
  const std::string pins = readFile(workspace / "xcshareddata/swiftpm/Package.resolved");
  if (!pins.empty()) writeFile(folder / "SourcePackages/Package.resolved", pins);
}

void cleanProducts(const BuildPlan& plan) {
  std::error_code error;
  fs::remove_all(plan.derivedDataFolder() / "Build", error);
}

}  // namespace fakexcode
