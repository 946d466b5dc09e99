#include "Output.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <algorithm>
#include <cctype>

namespace fakexcode {

namespace {

using Json = nlohmann::ordered_json;

std::string platformFolder(const std::string& platform) {
  return platform == "watchOS" ? "WatchOS.platform" : "iPhoneOS.platform";
}

bool runsOn(const DeviceType& type, const std::string& platform) {
  return platform == "watchOS" ? type.productFamily == "Apple Watch" : type.productFamily != "Apple Watch";
}

Json deviceTypeJson(const Context& context, const DeviceType& type, const std::string& platform) {
  Json json;
  json["bundlePath"] = context.config.developerDir + "/Platforms/" + platformFolder(platform) +
                       "/Library/Developer/CoreSimulator/Profiles/DeviceTypes/" + type.name + ".simdevicetype";
  json["name"] = type.name;
  json["identifier"] = type.identifier;
  json["productFamily"] = type.productFamily;
  return json;
}

Json runtimesJson(const Context& context, const World& world) {
  Json runtimes = Json::array();
  for (const auto& runtime : world.runtimes) {
    const std::string bundle = "/Library/Developer/CoreSimulator/Volumes/" + runtime.platform + "_" + runtime.buildversion +
                               "/Library/Developer/CoreSimulator/Profiles/Runtimes/" + runtime.name + ".simruntime";
    Json json;
    json["bundlePath"] = bundle;
    json["buildversion"] = runtime.buildversion;
    json["platform"] = runtime.platform;
    json["runtimeRoot"] = bundle + "/Contents/Resources/RuntimeRoot";
    json["identifier"] = runtime.identifier;
    json["version"] = runtime.version;
    json["isInternal"] = false;
    json["isAvailable"] = runtime.isAvailable;
    json["name"] = runtime.name;
    Json types = Json::array();
    for (const auto& type : deviceTypes()) {
      if (runsOn(type, runtime.platform)) types.push_back(deviceTypeJson(context, type, runtime.platform));
    }
    json["supportedDeviceTypes"] = types;
    runtimes.push_back(json);
  }
  return runtimes;
}

Json deviceJson(const Context& context, const Device& device) {
  const std::string home = context.config.home.string();
  Json json;
  if (!device.isAvailable) json["availabilityError"] = device.availabilityError;
  json["dataPath"] = home + "/Library/Developer/CoreSimulator/Devices/" + device.udid + "/data";
  json["dataPathSize"] = 13316096;
  json["logPath"] = home + "/Library/Logs/CoreSimulator/" + device.udid;
  json["udid"] = device.udid;
  json["isAvailable"] = device.isAvailable;
  json["deviceTypeIdentifier"] = device.deviceTypeIdentifier;
  json["state"] = device.state;
  json["name"] = device.name;
  return json;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// Devices grouped by runtime identifier, runtimes in the world's order and then those of devices whose runtime
// is gone. No filter lists every runtime (an installed one even without devices); "available" keeps available
// devices under available runtimes; any other word is a search term matched against UDID or name, and only
// runtimes with a match appear.
Json devicesJson(const Context& context, const World& world, const std::string& filter) {
  std::vector<std::string> keys;
  for (const auto& runtime : world.runtimes) keys.push_back(runtime.identifier);
  for (const auto& device : world.devices) {
    if (std::find(keys.begin(), keys.end(), device.runtime) == keys.end()) keys.push_back(device.runtime);
  }
  const bool available = filter == "available";
  Json devices = Json::object();
  for (const auto& key : keys) {
    Json list = Json::array();
    for (const auto& device : world.devices) {
      if (device.runtime != key || (available && !device.isAvailable)) continue;
      if (!filter.empty() && !available && upper(device.udid) != upper(filter) &&
          device.name.find(filter) == std::string::npos) {
        continue;
      }
      list.push_back(deviceJson(context, device));
    }
    const Runtime* runtime = world.runtime(key);
    const bool shown = filter.empty() || (available ? runtime && runtime->isAvailable : !list.empty());
    if (shown) devices[key] = list;
  }
  return devices;
}

int list(const Context& context, const std::vector<std::string>& args) {
  bool json = false;
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-j" || args[i] == "--json") json = true;
    else if (args[i] == "-v") continue;
    else words.push_back(args[i]);
  }
  if (!json) throw ToolError("fake-xcode: simctl list is answered only with -j", kUsage);
  std::string type = words.empty() ? "" : words[0];
  if (!type.empty() && type != "devices" && type != "runtimes" && type != "devicetypes" && type != "pairs") {
    throw ToolError("fake-xcode: simctl list " + type + " is not answered by the stand-in", kUsage);
  }
  const std::string filter = words.size() > 1 ? words[1] : "";
  const World world = World::load(context);
  Json out = Json::object();
  if (type.empty() || type == "devicetypes") {
    Json types = Json::array();
    for (const auto& deviceType : deviceTypes()) {
      types.push_back(deviceTypeJson(context, deviceType, deviceType.productFamily == "Apple Watch" ? "watchOS" : "iOS"));
    }
    out["devicetypes"] = types;
  }
  if (type.empty() || type == "runtimes") out["runtimes"] = runtimesJson(context, world);
  if (type.empty() || type == "devices") out["devices"] = devicesJson(context, world, filter);
  if (type.empty() || type == "pairs") out["pairs"] = Json::object();
  writeOut(appleJson(out));
  return 0;
}

}  // namespace

int runSimctl(const Context& context, const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "list") return list(context, args);
  if (!args.empty() && args[0] == "spawn") return simctlSpawn(context, args);
  if (!args.empty() && args[0] == "bootstatus") return simctlBootstatus(context, args);
  if (!args.empty() && args[0] == "shutdown") return simctlShutdown(context, args);
  return unknownCommand(context);
}

}  // namespace fakexcode
