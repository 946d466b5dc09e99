#include "XcodeApp.h"

#include "Plist.h"
#include "StateFile.h"
#include "ToolError.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

// Only what `open` and killall read: the name the process runs under and the bundle id.
void writeBundle(const fs::path& bundle, const std::string& executable, const std::string& identifier) {
  const fs::path info = bundle / "Contents/Info.plist";
  std::error_code error;
  if (fs::exists(info, error)) return;
  fs::create_directories(info.parent_path(), error);
  if (error) throw ToolError("cannot create " + info.parent_path().string() + ": " + error.message(), kBadState);
  PlistValue plist = PlistValue::dictionary();
  plist.set("CFBundleExecutable", PlistValue::string(executable));
  plist.set("CFBundleIdentifier", PlistValue::string(identifier));
  plist.set("CFBundlePackageType", PlistValue::string("APPL"));
  StateFile::writeAtomically(info, xmlPlist(plist));
}

// The apps inside one folder of the bundle, in name order.
void appsIn(const fs::path& folder, std::vector<fs::path>& apps) {
  std::error_code error;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".app" && it->is_directory(error)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  apps.insert(apps.end(), found.begin(), found.end());
}

void layOut(const fs::path& app, int layout) {
  writeBundle(app, "Xcode", "com.apple.dt.Xcode");
  std::error_code error;
  fs::create_directories(app / "Contents/Developer", error);
  if (layout >= 27) {
    writeBundle(app / "Contents/Applications/DeviceHub.app", "DeviceHub", "com.apple.dt.Devices");
  } else {
    writeBundle(app / "Contents/Developer/Applications/Simulator.app", "Simulator", "com.apple.iphonesimulator");
  }
}

// One Xcode and the apps inside it, when it is there.
void appsOf(const fs::path& app, std::vector<fs::path>& apps) {
  std::error_code error;
  if (!fs::is_directory(app, error)) return;
  apps.push_back(app);
  appsIn(app / "Contents/Developer/Applications", apps);
  appsIn(app / "Contents/Applications", apps);
}

}  // namespace

std::optional<fs::path> xcodeAppOf(const Config& config) {
  fs::path developer = fs::path(config.developerDir).lexically_normal();
  if (!developer.has_filename()) developer = developer.parent_path();  // a trailing slash
  if (developer.filename() != "Developer" || developer.parent_path().filename() != "Contents") return std::nullopt;
  fs::path app = developer.parent_path().parent_path();
  if (app.extension() != ".app") return std::nullopt;
  return app;
}

void layOutXcode(const Config& config) {
  auto app = xcodeAppOf(config);
  if (config.xcodeLayout && app) layOut(*app, *config.xcodeLayout);
  for (const auto& other : config.otherXcodes) layOut(other.app, other.layout);
}

std::vector<fs::path> knownApplications(const Config& config) {
  std::vector<fs::path> apps;
  if (auto app = xcodeAppOf(config)) appsOf(*app, apps);
  for (const auto& other : config.otherXcodes) appsOf(other.app, apps);
  return apps;
}

std::string executableName(const fs::path& bundle) {
  std::ifstream in(bundle / "Contents/Info.plist", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto plist = parseXmlPlist(text.str(), error);
  const PlistValue* name = plist ? plist->find("CFBundleExecutable") : nullptr;
  if (name && name->kind == PlistValue::Kind::String && !name->text.empty()) return name->text;
  return bundle.stem().string();
}

}  // namespace fakexcode
