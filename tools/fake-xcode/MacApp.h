#pragma once

#include "Context.h"
#include "World.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fakexcode {

// A Mac app that `open` starts is a real process, as LaunchServices starts it: its command line is the full path of
// the bundle's executable, resolved as LaunchServices resolves it (then the --args), its entry in the world's
// processes lets pkill and killall of this tool root end it, and it runs until signalled.

// Contents/MacOS/<CFBundleExecutable> of the bundle's resolved path (no link left in it); empty when the bundle has
// no such file (the apps of the Xcode layout: they only count as running).
std::filesystem::path macExecutable(const std::filesystem::path& bundle);

// The live process that runs from this executable, if any.
const RunningProcess* macAppInstance(const World& world, const std::filesystem::path& executable);

// Starts the app and returns its pid once it is registered; 0 when it did not come up.
int startMacApp(const Context& context, const std::filesystem::path& executable,
                const std::vector<std::string>& arguments);

// The app's process; main() hands over to it when $FAKE_XCODE_MAC_APP names the tool root.
inline constexpr const char* kMacAppVariable = "FAKE_XCODE_MAC_APP";
int runMacApp(const char* root, const char* argv0);

}  // namespace fakexcode
