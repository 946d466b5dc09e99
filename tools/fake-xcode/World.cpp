#include "World.h"

#include "StateFile.h"
#include "ToolError.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace fakexcode {

namespace {

constexpr const char* kRuntimePrefix = "com.apple.CoreSimulator.SimRuntime.";
constexpr const char* kDeviceTypePrefix = "com.apple.CoreSimulator.SimDeviceType.";

std::string randomUDID(std::mt19937_64& random) {
  unsigned char bytes[16];
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

std::string deviceTypeIdentifier(std::string_view name) {
  for (const auto& type : deviceTypes()) {
    if (type.name == name) return type.identifier;
  }
  return {};
}

World worldFrom(const nlohmann::json& json, const std::filesystem::path& file) {
  try {
    return json.get<World>();
  } catch (const nlohmann::json::exception& error) {
    throw ToolError("cannot read " + file.string() + ": " + error.what(), kBadState);
  }
}

}  // namespace

const std::vector<DeviceType>& deviceTypes() {
  static const std::vector<DeviceType> types = [] {
    const std::pair<const char*, const char*> table[] = {
        {"iPhone 17 Pro", "iPhone-17-Pro"},
        {"iPhone 16 Pro", "iPhone-16-Pro"},
        {"iPhone 16", "iPhone-16"},
        {"iPhone 15", "iPhone-15"},
        {"iPhone 14", "iPhone-14"},
        {"iPad Pro 13-inch (M4)", "iPad-Pro-13-inch-M4-8GB"},
        {"iPad Air 11-inch (M2)", "iPad-Air-11-inch-M2"},
        {"Apple Watch Series 10 (46mm)", "Apple-Watch-Series-10-46mm"},
    };
    std::vector<DeviceType> result;
    for (const auto& [name, id] : table) {
      std::string_view text = name;
      std::string family = text.starts_with("iPad") ? "iPad" : text.starts_with("Apple Watch") ? "Apple Watch" : "iPhone";
      result.push_back({name, std::string(kDeviceTypePrefix) + id, family});
    }
    return result;
  }();
  return types;
}

// Several iOS 18 and later runtimes (memory reduction needs 18+), one iOS 17, one watchOS, and one device whose
// runtime is gone, all shut down.
World World::seeded() {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  World world;
  auto runtime = [&](std::string platform, std::string version, std::string build) {
    std::string id = version;
    for (auto& c : id) c = c == '.' ? '-' : c;
    world.runtimes.push_back({kRuntimePrefix + platform + "-" + id, platform + " " + version, version, build, platform, true});
  };
  runtime("iOS", "26.0", "23A343");
  runtime("iOS", "18.5", "22F77");
  runtime("iOS", "18.2", "22C150");
  runtime("iOS", "17.5", "21F79");
  runtime("watchOS", "11.5", "22T572");
  auto device = [&](std::string name, std::string runtimeId) {
    Device d;
    d.udid = randomUDID(random);
    d.deviceTypeIdentifier = deviceTypeIdentifier(name);
    d.name = std::move(name);
    d.runtime = kRuntimePrefix + runtimeId;
    world.devices.push_back(std::move(d));
  };
  device("iPhone 17 Pro", "iOS-26-0");
  device("iPad Pro 13-inch (M4)", "iOS-26-0");
  device("iPhone 16 Pro", "iOS-18-5");
  device("iPhone 16", "iOS-18-5");
  device("iPhone 16", "iOS-18-2");
  device("iPad Air 11-inch (M2)", "iOS-18-2");
  device("iPhone 15", "iOS-17-5");
  device("Apple Watch Series 10 (46mm)", "watchOS-11-5");
  device("iPhone 14", "iOS-16-4");
  world.devices.back().isAvailable = false;
  world.devices.back().availabilityError = "runtime profile not found using \"System\" match policy";
  // One connected iPhone and one iPad that is offline, with identifiers in the form of recent devices.
  auto physical = [&](std::string name, std::string version, bool connected) {
    char id[26];
    std::snprintf(id, sizeof id, "00008110-%016llX", static_cast<unsigned long long>(random()));
    world.physicalDevices.push_back({id, std::move(name), std::move(version), connected, {}});
  };
  physical("Anna\u2019s iPhone", "18.2", true);
  physical("Anna\u2019s iPad", "17.5", false);
  // A connected Apple TV with an old-style 40-digit identifier, as in
  // tests/fixtures/xctrace/fastlane.DeviceManagerXCTraceOutput.txt ("Matthew's Apple TV (9.1) (82f1...)").
  char tv[41];
  std::snprintf(tv, sizeof tv, "%016llx%016llx%08x", static_cast<unsigned long long>(random()),
                static_cast<unsigned long long>(random()), static_cast<unsigned>(random()));
  world.physicalDevices.push_back({tv, "Anna\u2019s Apple TV", "18.2", true, {}, "tvOS"});
  return world;
}

World World::load(const Context& context) {
  const auto file = context.stateFile("world.json");
  nlohmann::json json;
  StateFile::update(file, [&](nlohmann::json& value) {
    if (value.is_null()) value = seeded();
    json = value;
  });
  return worldFrom(json, file);
}

void World::update(const Context& context, const std::function<void(World&)>& change) {
  const auto file = context.stateFile("world.json");
  StateFile::update(file, [&](nlohmann::json& value) {
    World world = value.is_null() ? seeded() : worldFrom(value, file);
    change(world);
    value = world;
  });
}

const Runtime* World::runtime(std::string_view identifier) const {
  for (const auto& r : runtimes) {
    if (r.identifier == identifier) return &r;
  }
  return nullptr;
}

Device* World::device(std::string_view udid) {
  for (auto& d : devices) {
    if (d.udid == udid) return &d;
  }
  return nullptr;
}

void World::startApp(const std::string& executable) {
  if (std::find(runningApps.begin(), runningApps.end(), executable) == runningApps.end()) runningApps.push_back(executable);
}

PhysicalDevice* World::physicalDevice(std::string_view identifier) {
  for (auto& d : physicalDevices) {
    if (d.identifier == identifier) return &d;
  }
  return nullptr;
}

const Device* World::device(std::string_view udid) const {
  for (const auto& d : devices) {
    if (d.udid == udid) return &d;
  }
  return nullptr;
}

void detachConsole(std::vector<InstalledApp>& apps, const std::string& bundle, int consolePid, bool ended) {
  for (auto& app : apps) {
    if (app.bundleIdentifier != bundle || app.consolePid != consolePid) continue;
    app.consolePid = 0;
    if (ended) {
      app.running = false;
      app.pid = 0;
    }
  }
}

}  // namespace fakexcode
