#pragma once

#include "Context.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fakexcode {

// The Xcode whose developer folder xcode-select prints, as it lies on disk. With config.json's "xcodeLayout" the
// .app that holds the developer folder is laid out on first use, and so is each of "otherXcodes", as that Xcode
// ships:
//   26: Contents/Developer/Applications/Simulator.app (com.apple.iphonesimulator)
//   27: Contents/Applications/DeviceHub.app (com.apple.dt.Devices, the devices:// URLs); Contents/Developer has no
//       Applications folder
void layOutXcode(const Config& config);

// The .app holding the developer folder (<X.app>/Contents/Developer); nothing for another folder.
std::optional<std::filesystem::path> xcodeAppOf(const Config& config);

// The applications LaunchServices knows, in this order: that Xcode and the apps inside it, where they exist, then
// each of the other Xcodes and theirs.
std::vector<std::filesystem::path> knownApplications(const Config& config);

// The name its process runs under: CFBundleExecutable of Contents/Info.plist, else the bundle's name without .app.
std::string executableName(const std::filesystem::path& bundle);

}  // namespace fakexcode
