#include "MacApp.h"
#include "Output.h"
#include "Tools.h"
#include "World.h"
#include "XcodeApp.h"

#include <algorithm>
#include <optional>
#include <strings.h>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

// The applications that claim a URL scheme.
const std::pair<const char*, const char*> kSchemeHandlers[] = {{"devices", "DeviceHub.app"}};

bool isURL(const std::string& document) {
  auto colon = document.find("://");
  return colon != std::string::npos && colon > 0 && document.find('/') == colon + 1;
}

// `-a` takes a bundle's path, or a name LaunchServices knows: "Simulator" or "Simulator.app", in any case.
std::optional<fs::path> findApplication(const std::string& name, const std::vector<fs::path>& known) {
  std::error_code error;
  if (name.find('/') != std::string::npos) {
    if (fs::is_directory(name, error)) return fs::path(name);
    return std::nullopt;
  }
  for (const auto& app : known) {
    if (::strcasecmp(app.stem().c_str(), name.c_str()) == 0 || ::strcasecmp(app.filename().c_str(), name.c_str()) == 0)
      return app;
  }
  return std::nullopt;
}

// Of several copies that claim a scheme (a release and a beta Xcode), LaunchServices picks by rules of its own
// (version, volume, registration), never by which Xcode xcode-select names; the stand-in takes the last it knows,
// which is another Xcode's whenever one is installed.
std::optional<fs::path> handlerOf(const std::string& url, const std::vector<fs::path>& known) {
  const std::string scheme = url.substr(0, url.find("://"));
  for (const auto& handler : kSchemeHandlers) {
    if (scheme != handler.first) continue;
    const auto& bundle = handler.second;
    auto app = std::find_if(known.rbegin(), known.rend(), [&](const fs::path& path) { return path.filename() == bundle; });
    if (app != known.rend()) return *app;
  }
  return std::nullopt;
}

// The simulator a Simulator window comes up on (-CurrentDeviceUDID), or a Device Hub window (the URL's id).
std::string shownDevice(const OpenedApp& opened) {
  const std::string bundle = fs::path(opened.app).filename().string();
  if (bundle == "Simulator.app") {
    auto flag = std::find(opened.arguments.begin(), opened.arguments.end(), "-CurrentDeviceUDID");
    if (flag != opened.arguments.end() && flag + 1 != opened.arguments.end()) return *(flag + 1);
  }
  if (bundle == "DeviceHub.app") {
    const std::string prefix = "devices://device/open?id=";
    for (const auto& document : opened.documents)
      if (document.starts_with(prefix)) return document.substr(prefix.size(), document.find('&') - prefix.size());
  }
  return {};
}

}  // namespace

// open [-a APP] [FILE | URL ...] [--args ARG ...], answered as macOS does for the calls the system makes:
// - `-a` names a bundle by path, or by a name LaunchServices knows (the Xcodes and the apps inside them,
//   XcodeApp.h); any other is refused: "Unable to find application named 'X'", exit 1. The files and URLs given
//   with it go to that app, whatever claims them.
// - a URL alone goes to the app that claims its scheme (devices:// to Device Hub); with none, refused, exit 1.
// - an application bundle given as a file is started; one that already runs from that bundle is only brought
//   forward (activated), however the bundle changed since. A bundle with an executable runs as a real process
//   (MacApp.h); the apps of the Xcode layout only count as running, until killall.
// - any other file goes to its default application, which is not modelled: only recorded.
// What each successful call opened goes into the world's `opened`.
int runOpen(const Context& context) {
  OpenedApp opened;
  std::optional<std::string> application;
  for (size_t i = 0; i < context.args.size(); ++i) {
    const std::string& arg = context.args[i];
    if (arg == "--args") {
      opened.arguments.assign(context.args.begin() + static_cast<std::ptrdiff_t>(i) + 1, context.args.end());
      break;
    }
    if (arg == "-a" && i + 1 < context.args.size()) application = context.args[++i];
    else if (arg.starts_with("-")) return unknownCommand(context);
    else opened.documents.push_back(arg);
  }
  if (!application && opened.documents.empty()) return unknownCommand(context);

  const auto known = knownApplications(context.config);
  std::error_code error;
  if (!application && fs::path(opened.documents.front()).extension() == ".app" &&
      fs::is_directory(opened.documents.front(), error)) {
    opened.app = opened.documents.front();
    opened.documents.clear();
  } else if (application) {
    auto app = findApplication(*application, known);
    if (!app) {
      writeErr("Unable to find application named '" + *application + "'\n");
      return 1;
    }
    opened.app = app->string();
  } else if (isURL(opened.documents.front())) {
    const std::string& url = opened.documents.front();
    auto app = handlerOf(url, known);
    if (!app) {
      writeErr("No application knows how to open URL " + url +
               " (Error Domain=NSOSStatusErrorDomain Code=-10814 \"kLSApplicationNotFoundErr: E.g. no application "
               "claims the file\" UserInfo={_LSLine=1489, _LSFunction=runEvaluator}).\n");
      return 1;
    }
    opened.app = app->string();
  }
  opened.device = shownDevice(opened);
  const fs::path executable = opened.app.empty() ? fs::path() : macExecutable(opened.app);
  if (!executable.empty()) {
    World::update(context, [&](World& world) {
      if (const RunningProcess* running = macAppInstance(world, executable)) {
        opened.pid = running->pid;
        opened.activated = true;
      }
    });
    if (!opened.activated && (opened.pid = startMacApp(context, executable, opened.arguments)) == 0) {
      writeErr("LSOpenURLsWithRole() failed with error -10810 for the file " + opened.app + ".\n");
      return 1;
    }
  }
  World::update(context, [&](World& world) {
    if (!opened.app.empty() && executable.empty()) world.startApp(executableName(opened.app));
    world.opened.push_back(opened);
  });
  return 0;
}

}  // namespace fakexcode
